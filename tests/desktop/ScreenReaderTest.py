#!/usr/bin/python3
# The window as a screen reader meets it over the accessibility bus (AT-SPI),
# read with pyatspi as Orca reads it: run under tests/support/run-on-display
# and tests/support/with-accessibility-bus, with the program to start as its
# arguments.
#
# - keys are push buttons named by what they do, the transport buttons by
#   their command, the display is a text named "Display";
# - the clock is one label that reads as a time, and it is announced when the
#   shown time changes, not at every 10 ms tick;
# - positions are in the screen's own pixels at the scale QT_SCALE_FACTOR
#   gives: each control where the layout puts it in the window, scaled, and
#   on X11 the window where the X server has it, so that a click at a
#   reported position lands on the key (on Wayland a window has no known
#   place on the screen, and at the compositor's output scale
#   (DESKTRIO_OUTPUT_SCALE) positions stay in the compositor's pixels: a
#   program that scaled them by its device pixel ratio, as X11 needs, would
#   report them twice as far);
# - a key can be pressed through its action.
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def wait_for(condition, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return None


def find_window():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "desktrio":
            for child in app:
                if child is not None and child.name == "Form1":
                    return child
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def extents(node, coords):
    e = node.queryComponent().getExtents(coords)
    return (e.x, e.y, e.width, e.height)


def display_text(window):
    display = next(n for n in descendants(window) if n.name == "Display")
    text = display.queryText()
    return text.getText(0, text.characterCount)


# Name, role and place in the layout (left, top, width, height in the window
# at scale 1) of what a screen reader must find. Roles are compared as AT-SPI's
# numbers: their names change between releases ("push button" became
# "button").
CONTROLS = [
    ("1", pyatspi.ROLE_PUSH_BUTTON, (302, 59, 33, 16)),
    ("7", pyatspi.ROLE_PUSH_BUTTON, (302, 98, 33, 16)),
    ("0", pyatspi.ROLE_PUSH_BUTTON, (302, 117, 72, 16)),
    ("Point", pyatspi.ROLE_PUSH_BUTTON, (380, 117, 33, 16)),
    ("Plus", pyatspi.ROLE_PUSH_BUTTON, (419, 65, 49, 16)),
    ("Minus", pyatspi.ROLE_PUSH_BUTTON, (478, 65, 48, 16)),
    ("Times", pyatspi.ROLE_PUSH_BUTTON, (419, 85, 49, 16)),
    ("Divide", pyatspi.ROLE_PUSH_BUTTON, (478, 85, 48, 16)),
    ("Equals", pyatspi.ROLE_PUSH_BUTTON, (419, 117, 49, 16)),
    ("Clear", pyatspi.ROLE_PUSH_BUTTON, (478, 117, 48, 16)),
    ("Open File", pyatspi.ROLE_PUSH_BUTTON, (194, 138, 60, 20)),
    ("Display", pyatspi.ROLE_TEXT, (306, 13, 208, 28)),
    ("Media player", pyatspi.ROLE_FILLER, (33, 98, 197, 24)),
]
TRANSPORT = ["Play", "Stop", "Next", "Previous", "Step", "Back", "Eject"]
CLOCK = re.compile(r"^Current Time: (1[01]|[0-9]):[0-5][0-9]:[0-5][0-9] [AP]M$")


def scaled(value, scale):
    # Qt rounds half away from zero.
    return int(value * scale + 0.5)


def near(actual, expected, slack):
    return all(abs(a - e) <= slack for a, e in zip(actual, expected))


def x11_client_area():
    out = subprocess.run(["xwininfo", "-name", "Form1"], capture_output=True, text=True, check=True).stdout
    field = lambda name: int(re.search(name + r":\s+(-?\d+)", out).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))


def count_clock_announcements(seconds):
    names = []

    def heard(event):
        if event.source is not None and event.source.name and event.source.name.startswith("Current Time"):
            names.append(event.source.name)

    pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name")
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(heard, "object:property-change:accessible-name")
    return names


def main():
    scale = float(os.environ.get("QT_SCALE_FACTOR", "1"))
    on_x11 = os.environ.get("QT_QPA_PLATFORM") == "xcb"
    program = subprocess.Popen(sys.argv[1:])
    try:
        window = wait_for(find_window)
        if window is None:
            print("FAIL: the window Form1 of desktrio never appeared on the accessibility bus")
            return 1
        # The window is placed and its clock running.
        clock = wait_for(lambda: next((n for n in descendants(window) if n.name and CLOCK.match(n.name)), None))
        check(clock is not None, "a label reads the time as one text")
        if clock is not None:
            check(clock.getRole() == pyatspi.ROLE_LABEL, "the clock is a label, not %s" % clock.getRoleName())

        # The controls by name, captions aside: the clock's second may read
        # "0" or "7" as a key does.
        nodes = {}
        for node in descendants(window):
            if node.getRole() != pyatspi.ROLE_LABEL:
                nodes.setdefault(node.name, node)
        for name, role, _ in CONTROLS:
            node = nodes.get(name)
            check(node is not None, "a control named %r" % name)
            if node is not None:
                check(node.getRole() == role, "%r is a %s, not %s" % (name, role, node.getRoleName()))
        for name in TRANSPORT:
            node = nodes.get(name)
            check(node is not None and node.getRole() == pyatspi.ROLE_PUSH_BUTTON, "a push button named %r" % name)
        for symbol in ["+", "-", "*", "/", "=", "C", "."]:
            check(symbol not in nodes, "no control is named by the bare symbol %r" % symbol)

        # Where the controls are: inside the window by the layout, scaled.
        # (Measured from the window's own reported place: Qt's window-relative
        # extents keep the right and bottom edges where they were and so give
        # wrong sizes.)
        slack = 0 if scale == int(scale) else 1
        wx, wy, _, _ = extents(window, pyatspi.DESKTOP_COORDS)
        for name, _, (left, top, width, height) in CONTROLS:
            node = nodes.get(name)
            if node is None:
                continue
            expected = (scaled(left, scale), scaled(top, scale), scaled(width, scale), scaled(height, scale))
            x, y, w, h = extents(node, pyatspi.DESKTOP_COORDS)
            actual = (x - wx, y - wy, w, h)
            check(near(actual, expected, slack), "%r lies at %s in the window, not %s" % (name, expected, actual))

        if on_x11:
            # The window's client area as the X server has it, in its pixels.
            area = x11_client_area()
            check(extents(window, pyatspi.DESKTOP_COORDS) == area,
                  "the window is reported at %s, where the X server has it" % (area,))
            seven = extents(nodes["7"], pyatspi.DESKTOP_COORDS)
            expected = (area[0] + scaled(302, scale), area[1] + scaled(98, scale))
            check(near(seven[:2], expected, slack), "key 7 is reported at %s on the screen, not %s" % (expected, seven))
            # A click where the key is said to be presses it.
            pyatspi.Registry.generateMouseEvent(seven[0] + seven[2] // 2, seven[1] + seven[3] // 2, "b1c")
            check(wait_for(lambda: display_text(window) == "7", 10) is not None,
                  "a click at the reported centre of key 7 typed 7, the display shows %r" % display_text(window))
        else:
            nodes["7"].queryAction().doAction(0)
            check(wait_for(lambda: display_text(window) == "7", 10) is not None, "pressing 7 typed 7")

        # Pressed by its action, as a screen reader's user presses it.
        point = nodes["Point"].queryAction()
        actions = [point.getName(i) for i in range(point.nActions)]
        check("Press" in actions, "the point key offers Press: %s" % actions)
        if "Press" in actions:
            point.doAction(actions.index("Press"))
            check(wait_for(lambda: display_text(window) == "7.", 10) is not None,
                  "pressing Point typed a point, the display shows %r" % display_text(window))

        # Over 2.5 s (250 ticks) the shown time changes two or three times,
        # and each announcement brings a new time.
        heard = count_clock_announcements(2.5)
        check(1 <= len(heard) <= 4, "the clock was announced %d times in 2.5 s: %s" % (len(heard), heard))
        check(len(set(heard)) == len(heard), "every announcement is a new time: %s" % heard)
        check(all(CLOCK.match(name) for name in heard), "every announcement reads as a time: %s" % heard)
    finally:
        program.terminate()
        program.wait(30)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
