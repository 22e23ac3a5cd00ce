#!/usr/bin/env python3
"""Writes a random calc-keys session: key sequences, separators, text to
number, number to text (values of every class, as 20 hex digits) and integers.

Run the same session through calc-keys built for two CPUs (or two versions)
and compare the outputs line by line:

  tests/calculator/calc-keys/random-session.py 200000 1 > session.in
  build/release/tools/calc-keys/calc-keys < session.in > x86-64.out
  qemu-aarch64-static -L /usr/aarch64-linux-gnu build/engine-arm64/tools/calc-keys/calc-keys < session.in > arm64.out
  cmp x86-64.out arm64.out

Every cross build's suite does that (compare-sessions.py, the test
calc_keys_random_session).

Arguments: the number of lines (default 100000) and the seed (default 1).
"""

import random
import sys


def digits(r, longest=25):
    n = r.choice([1, 1, 2, 3, 5, 8, 15, 16, 17, 19, 20, 21, r.randint(1, longest)])
    return "".join(r.choice("0123456789") for _ in range(n))


def number_text(r):
    text = r.choice(["", "-", "+", " ", "  -"]) + digits(r)
    if r.random() < 0.5:
        text += "." + digits(r)
    if r.random() < 0.5:
        exponent = r.choice([r.randint(0, 40), r.randint(0, 5100), r.randint(4900, 4960), r.randint(0, 99999)])
        text += r.choice("Ee") + r.choice(["", "-", "+", "-0", "00"]) + str(exponent)
    if r.random() < 0.05:
        text = text[: r.randint(0, len(text))] + r.choice(".,eE+- x\t") + text[r.randint(0, len(text)):]
    if r.random() < 0.02:
        text = "1" + "0" * r.choice([38, 39, 4931, 4932, 4933]) + r.choice(["", ".5"])
    return text + r.choice(["", "", " "])


def hex20(r):
    kind = r.randint(0, 9)
    sign = r.choice([0, 0x8000])
    significand = r.getrandbits(64)
    if kind == 0:
        exponent = r.getrandbits(15)
    elif kind == 1:
        exponent = r.randint(0x3FC0, 0x403F)
    elif kind == 2:
        exponent = 0
        significand >>= r.randint(0, 64)
    elif kind == 3:
        exponent = 0x7FFF
    elif kind == 4:
        exponent = r.choice([1, 2, 0x7FFE, 0x7FFD])
    else:
        exponent = r.randint(1, 0x7FFE)
    if kind >= 4 and r.random() < 0.95:
        significand |= 1 << 63
    return "%04x%016x" % (sign | exponent, significand)


def key_tokens(r):
    tokens = []
    for _ in range(r.randint(1, 12)):
        pick = r.random()
        if pick < 0.45:
            token = digits(r, 45)
            if r.random() < 0.3:
                cut = r.randint(0, len(token))
                token = token[:cut] + "." + token[cut:]
            if r.random() < 0.01:
                token = "1" + "0" * r.choice([39, 4899, 4932, 4933])
            tokens.append(token)
        elif pick < 0.85:
            tokens.append(r.choice("+-*/="))
        elif pick < 0.9:
            tokens.append("C")
        else:
            tokens.append(".")
    return " ".join(tokens)


def line(r):
    pick = r.random()
    if pick < 0.45:
        return "keys " + key_tokens(r)
    if pick < 0.47:
        return "sep " + r.choice(".,.;")
    if pick < 0.72:
        return "t2n " + number_text(r)
    if pick < 0.97:
        return "n2t " + hex20(r)
    return "i2t " + str(r.randint(-2**31, 2**31 - 1))


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    r = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    out = sys.stdout
    for _ in range(count):
        out.write(line(r) + "\n")


if __name__ == "__main__":
    main()
