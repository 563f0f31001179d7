/*
 * Compares the complete text listing of the eight-point transform with a literal, so a changed
 * digit, blank or line order makes the test fail. The lines are joined with newlines first, which
 * turns the check into one comparison of whole texts.
 */
#include "fft/eight_point.h"

#include <gtest/gtest.h>

#include <string>

namespace brunsvoll {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(EightPointFft, TheWholeListing) {
  // Fields are separated by 5 blanks, except 6 between the twiddles' parts
  // and between the input's parts.
  const std::string expected = R"(-------Twiddle factors----------------
1     1      0
2     0.70710676908493      -0.70710676908493
3     -4.37113882867379E-8      -1
4     -0.70710676908493      -0.70710676908493
Stage 1
1     1     2
2     3     4
3     5     6
4     7     8
Stage2
1     1     3     1     1
1     2     4     3     2
2     5     7     1     1
2     6     8     3     2
Stage3
3     1     5     1
3     2     6     2
3     3     7     3
3     4     8     4
Real part            Imaginary part
1     1     0
2     -4.37113882867379E-8     -1
3     -1     0
4     4.37113882867379E-8     1
5     1     0
6     -4.37113882867379E-8     -1
7     -1     0
8     4.37113882867379E-8     1
------Input data---------------------
0      0
0      0
1      0
0      0
0      0
0      0
0      0
0      0
)";
  const std::vector<std::string> lines = EightPointFftLines();
  // The count is checked apart from the text because a line with an embedded newline would look
  // the same as two lines once joined.
  EXPECT_EQ(lines.size(), 38u);
  EXPECT_EQ(Joined(lines), expected);
}

}  // namespace
}  // namespace brunsvoll
