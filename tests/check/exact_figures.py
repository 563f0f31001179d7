#!/usr/bin/python3
"""The check's listing lines of a frame and an answer, from the exact
transform evaluated to 60 digits with Python's decimal module.

Input (the file named by the first argument): 128 lines "x_re x_im", then
128 lines "board_re board_im", all integers. Output: the 128 bin lines of
the listing, then its lines of the largest error, the RMS and the SQNR, each
figure the exact value correctly rounded (half to even).
"""
import sys
from decimal import Decimal, getcontext, ROUND_HALF_EVEN

getcontext().prec = 80


def pi():
    # The series recipe of the decimal module's documentation.
    getcontext().prec += 2
    three = Decimal(3)
    lasts, t, s, n, na, d, da = 0, three, 3, 1, 0, 0, 24
    while s != lasts:
        lasts = s
        n, na = n + na, na + 8
        d, da = d + da, da + 32
        t = (t * n) / d
        s += t
    getcontext().prec -= 2
    return +s


def taylor_cos(x):
    getcontext().prec += 2
    i, lasts, s, fact, num, sign = 0, 0, 1, 1, 1, 1
    while s != lasts:
        lasts = s
        i += 2
        fact *= i * (i - 1)
        num *= x * x
        sign *= -1
        s += num / fact * sign
    getcontext().prec -= 2
    return +s


PI = pi()
COS = [taylor_cos(2 * PI * m / 128) for m in range(128)]
SIN = [COS[(32 - m) % 128] for m in range(128)]


def fixed(value, decimals):
    q = Decimal(1).scaleb(-decimals)
    text = format(value.quantize(q, rounding=ROUND_HALF_EVEN), "f")
    if text.startswith("-") and set(text[1:]) <= set("0."):
        text = text[1:]
    return text


def main():
    numbers = [int(v) for v in open(sys.argv[1]).read().split()]
    x = [(numbers[2 * n], numbers[2 * n + 1]) for n in range(128)]
    board = [(numbers[256 + 2 * k], numbers[257 + 2 * k]) for k in range(128)]
    parts = []  # (|error|, bin, imaginary)
    noise = Decimal(0)
    for k in range(128):
        re = sum(a * COS[n * k % 128] + b * SIN[n * k % 128] for n, (a, b) in enumerate(x))
        im = sum(b * COS[n * k % 128] - a * SIN[n * k % 128] for n, (a, b) in enumerate(x))
        er, ei = board[k][0] - re, board[k][1] - im
        parts += [(abs(er), k, False), (abs(ei), k, True)]
        noise += er * er + ei * ei
        line = (f"{k:>3}{board[k][0]:>10}{board[k][1]:>10}{fixed(re, 2):>14}{fixed(im, 2):>14}"
                f"{fixed(er, 2):>12}{fixed(ei, 2):>12}")
        if not all(-131072 <= v <= 131071 for v in (re, im)):
            line += "  out of range"
        print(line)
    # The first part of the largest |error|: equal to 60 digits is a tie.
    largest = max(p[0] for p in parts)
    first = next(p for p in parts if largest - p[0] < Decimal("1e-60"))
    print(f"max |error| {fixed(first[0], 2)} at bin {first[1]}, "
          + ("imaginary part" if first[2] else "real part"))
    print(f"RMS error {fixed((noise / 256).sqrt(), 2)} over the 256 parts")
    signal = 128 * sum(a * a + b * b for a, b in x)
    if noise < Decimal("1e-60"):
        print("SQNR undefined (no signal, no error)" if signal == 0 else "SQNR inf dB")
    elif signal == 0:
        print("SQNR -inf dB")
    else:
        print(f"SQNR {fixed(10 * (Decimal(signal) / noise).log10(), 1)} dB")


main()
