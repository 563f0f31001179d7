// The integer radix-2 butterfly with 18-bit fields.
//
// Arithmetic: every operand is a signed 32-bit integer and every product,
// sum and difference wraps modulo 2^32 (it is computed in uint32_t and
// converted back, so overflow is never undefined). Twiddle factors are at
// the scale 2^9 = 512. The product of the lower input K and the twiddle W is
// cut to the 18-bit field of bits 26..9 of each 32-bit part (the part
// divided by 512, rounded down, kept to 18 bits, unsigned: 0..0x3FFFF), and
// that field is added to and subtracted from the upper input J:
//
//   top    = J + Field18(K * W)
//   bottom = J - Field18(K * W)
//
// The low 18 bits of top and bottom are the 18-bit two's-complement
// butterfly result; the upper bits are whatever the 32-bit sum gives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/board_frame.h"

namespace brunsvoll {

struct IntComplex {
  std::int32_t re = 0;
  std::int32_t im = 0;
  bool operator==(const IntComplex&) const = default;
};

// Two's-complement wrapping operations on 32-bit integers.
constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// k * w as two full 32-bit words: (k.re*w.re - k.im*w.im, k.re*w.im + k.im*w.re).
constexpr IntComplex WrappingProduct(IntComplex k, IntComplex w) {
  return {WrapSub(WrapMul(k.re, w.re), WrapMul(k.im, w.im)),
          WrapAdd(WrapMul(k.re, w.im), WrapMul(k.im, w.re))};
}

// Bits 26..9 of a word, as an unsigned value 0..0x3FFFF. Its five-digit hex
// text is the text HexWordToField18 gives for the word's eight-digit hex.
constexpr std::int32_t Field18(std::int32_t word) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(word) >> 9) & 0x3FFFFu);
}

// The low 18 bits of a value read as an 18-bit two's-complement number
// (-131072..131071): how a result held in an 18-bit register reads back, the
// same reading as the field of a word of the board's answer.
constexpr std::int32_t SignExtend18(std::int32_t value) {
  return board_frame::FieldValue(static_cast<std::uint32_t>(value));
}

struct ButterflyResult {
  IntComplex product;  // k * w, full 32-bit words
  IntComplex field;    // Field18 of each part of the product
  IntComplex top;      // j + field
  IntComplex bottom;   // j - field
};

// One butterfly on upper input j, lower input k and twiddle w.
constexpr ButterflyResult IntegerButterfly(IntComplex j, IntComplex k, IntComplex w) {
  ButterflyResult r;
  r.product = WrappingProduct(k, w);
  r.field = {Field18(r.product.re), Field18(r.product.im)};
  r.top = {WrapAdd(j.re, r.field.re), WrapAdd(j.im, r.field.im)};
  r.bottom = {WrapSub(j.re, r.field.re), WrapSub(j.im, r.field.im)};
  return r;
}

// The six operands of "Calculate butterfly": j = (re1, im1), k = (re2, im2),
// w = (twr, twi).
// The enumerators count from 0 in this order.
enum class ButterflyOperand { kRe1, kIm1, kRe2, kIm2, kTwr, kTwi };

// The calculator's eight log lines. Operands are read through `read` each
// time one is used, in this order: re2 twr im2 twi (real product), re2 twi
// im2 twr (imaginary product); then, after the first three lines are
// emitted, re1 im1 (first output) and re1 im1 (second output). The two
// fields are written as hex text and read back with StrToInt("$" + text),
// like the operands. An exception thrown by `read` ends the listing; the
// lines emitted before it stay emitted.
//
//   re_int2 - FFFFF            (five-digit field text of each product)
//   im_int2 - FFFFF
//   ---------------------------
//   out1_r - XXXXXXXX          (eight-digit hex of each output)
//   out1_i - XXXXXXXX
//   out2_r - XXXXXXXX
//   out2_i - XXXXXXXX
//   ============================
void ButterflyListing(const std::function<std::int32_t(ButterflyOperand)>& read,
                      const std::function<void(const std::string&)>& emit);

}  // namespace brunsvoll
