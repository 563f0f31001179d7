/*
 * Works through one integer butterfly, fetching operands through one callback and handing text
 * lines to another. Both products are formed first and cut to 18-bit field texts, which are then
 * parsed back and added to and subtracted from the upper input.
 */
#include "fft/butterfly.h"

#include "core/numtext.h"
#include "fft/bits.h"

namespace brunsvoll {

void ButterflyListing(const std::function<std::int32_t(ButterflyOperand)>& read,
                      const std::function<void(const std::string&)>& emit) {
  using Op = ButterflyOperand;
  // Each operand is read into a named local so that the reads happen in
  // exactly this order (the first invalid entry in it is the one reported).
  std::int32_t re2 = read(Op::kRe2);
  std::int32_t twr = read(Op::kTwr);
  std::int32_t im2 = read(Op::kIm2);
  std::int32_t twi = read(Op::kTwi);
  const std::int32_t re_product = WrappingProduct({re2, im2}, {twr, twi}).re;

  // The values fetched above are not reused. The callback is asked again, in a different order, so
  // an entry that has changed in between takes effect here.
  re2 = read(Op::kRe2);
  twi = read(Op::kTwi);
  im2 = read(Op::kIm2);
  twr = read(Op::kTwr);
  const std::int32_t im_product = WrappingProduct({re2, im2}, {twr, twi}).im;

  std::string re_int2;
  std::string im_int2;
  HexWordToField18(IntToHex(re_product, 8), re_int2);
  HexWordToField18(IntToHex(im_product, 8), im_int2);
  emit("re_int2 - " + re_int2);
  emit("im_int2 - " + im_int2);
  emit(std::string(27, '-'));

  std::int32_t re1 = read(Op::kRe1);
  // The field text is at most 3FFFF, so the parsed value lies in 0..262143 and is never negative,
  // even when the product was.
  std::int32_t re_field = StrToInt("$" + re_int2);
  std::int32_t im1 = read(Op::kIm1);
  std::int32_t im_field = StrToInt("$" + im_int2);
  const std::int32_t out1_r = WrapAdd(re1, re_field);
  const std::int32_t out1_i = WrapAdd(im1, im_field);

  re1 = read(Op::kRe1);
  re_field = StrToInt("$" + re_int2);
  im1 = read(Op::kIm1);
  im_field = StrToInt("$" + im_int2);
  const std::int32_t out2_r = WrapSub(re1, re_field);
  const std::int32_t out2_i = WrapSub(im1, im_field);

  emit("out1_r - " + IntToHex(out1_r, 8));
  emit("out1_i - " + IntToHex(out1_i, 8));
  emit("out2_r - " + IntToHex(out2_r, 8));
  emit("out2_i - " + IntToHex(out2_i, 8));
  emit(std::string(28, '='));
}

}  // namespace brunsvoll
