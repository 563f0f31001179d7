# The workbench's listings are reproducible only with x87 extended precision
# (a 64-bit significand) and without fused or reassociated arithmetic.
include(CheckCXXSourceCompiles)

check_cxx_source_compiles([[
#include <limits>
static_assert(std::numeric_limits<long double>::digits == 64, "");
int main() { return 0; }
]] BRUNSVOLL_LONG_DOUBLE_IS_X87)

if(NOT BRUNSVOLL_LONG_DOUBLE_IS_X87)
  message(FATAL_ERROR
    "Brunsvoll needs a 'long double' with a 64-bit significand (the x87 80-bit "
    "extended format, as g++ provides on x86-64). This compiler or target has "
    "another 'long double', so the FFT workbench could not reproduce its reference "
    "numbers. Build on x86-64 with g++ or clang.")
endif()

# No contraction into fused multiply-adds anywhere, and never fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)
