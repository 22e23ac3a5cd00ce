#!/usr/bin/env python3
"""Has one random calc-keys session answered by two calc-keys programs and
fails unless the answers agree line for line, naming the first lines that
differ.

  compare-sessions.py LINES SEED REFERENCE -- PROGRAM...

The session is random-session.py's, of LINES lines from SEED. REFERENCE is
calc-keys built for the machine at hand; PROGRAM, with the words before it,
the calc-keys to check (a cross build's, under qemu-user).
"""

import os
import subprocess
import sys


def main():
    if len(sys.argv) < 6 or sys.argv[4] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    lines, seed, reference, program = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[5:]
    if not os.path.exists(reference):
        print("%s is missing: build calc-keys for this machine first "
              "(cmake --preset calc-keys && cmake --build --preset calc-keys)" % reference)
        return 1
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "random-session.py")
    session = subprocess.run([sys.executable, script, lines, seed], capture_output=True, check=True).stdout
    expected = subprocess.run([reference], input=session, capture_output=True, check=True).stdout
    actual = subprocess.run(program, input=session, capture_output=True)
    if actual.returncode != 0:
        print("%s exited with %d: %s" % (" ".join(program), actual.returncode, actual.stderr.decode(errors="replace")))
        return 1
    commands = session.decode().split("\n")[:-1]
    want, got = expected.decode(errors="replace").split("\n")[:-1], actual.stdout.decode(errors="replace").split("\n")[:-1]
    if len(want) != len(commands) or len(got) != len(commands):
        print("%d commands, %d reference answers, %d answers" % (len(commands), len(want), len(got)))
        return 1
    differences = [i for i in range(len(commands)) if want[i] != got[i]]
    for i in differences[:5]:
        print("line %d: %s\n  this machine: %s\n  here:         %s" % (i + 1, commands[i], want[i], got[i]))
    print("%d answers, %d differ from this machine's" % (len(commands), len(differences)))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
