#!/usr/bin/python3
# Every window of the program, Qt's own dialogs included, tells a screen
# reader where its controls are in the screen's own pixels, so that a click
# at a reported centre lands on the control it names, at any scale
# (QT_SCALE_FACTOR) on X11. Run under tests/support/run-on-display and
# tests/support/with-accessibility-bus, with the program to start as its
# arguments; the program starts in a folder of the test's own.
#
# Walked through as a user of a screen reader would, every click made by the
# X server's own pointer (xdotool) at the centre the bus reports:
# - "Open File", then the Open dialog's Cancel: the dialog closes;
# - "Open File", a name that is not there, the dialog's Open: the error box
#   opens, and its OK closes it;
# - "Open File", a video, Open: the file is open;
# - each transport button: the pointer at its reported centre is over it (Qt
#   shows that button's tool tip there, whether the button is usable or not),
#   and a usable one is pressed by a press there (Play and Stop by their
#   effect on the bar, the others by their pressed state).
# The windows are reported where the X server has them, and the object the
# bus names at a transport button's centre is that button.
# Ends with one line that counts the hits.
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ScreenReaderTest import descendants, extents, find_window, wait_for  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "desktrio":
            return app
    return None


def top_level(role, name=None):
    app = application()
    if app is None:
        return None
    for child in app:
        if child is not None and child.getRole() == role and (name is None or child.name == name):
            return child
    return None


def named(node, role, name):
    return next((n for n in descendants(node) if n.getRole() == role and n.name == name), None)


def centre(node):
    x, y, w, h = extents(node, pyatspi.DESKTOP_COORDS)
    return x + w // 2, y + h // 2


def xdotool(*arguments):
    subprocess.run(["xdotool", *[str(a) for a in arguments]], check=True)


def click_at(point):
    xdotool("mousemove", point[0], point[1], "click", 1)


def has_state(node, state):
    return node.getState().contains(state)


def x11_client_area(window_name):
    out = subprocess.run(["xwininfo", "-name", window_name], capture_output=True, text=True).stdout
    fields = re.findall(r"(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", out)
    return tuple(int(value) for _, value in fields) if len(fields) == 4 else None


def reported_where_x_has_it(node, window_name):
    # A window just mapped may still be on its way to where the window manager
    # puts it.
    same = wait_for(lambda: extents(node, pyatspi.DESKTOP_COORDS) == x11_client_area(window_name), 10)
    return check(same, "%r is reported at %s, the X server has it at %s"
                 % (window_name, extents(node, pyatspi.DESKTOP_COORDS), x11_client_area(window_name)))


def open_dialog(window):
    click_at(centre(named(window, pyatspi.ROLE_PUSH_BUTTON, "Open File")))
    dialog = wait_for(lambda: top_level(pyatspi.ROLE_DIALOG, "Open"), 10)
    if check(dialog is not None, "a click at the centre of Open File opened the dialog"):
        reported_where_x_has_it(dialog, "Open")
    return dialog


def open_through_dialog(window, name):
    dialog = open_dialog(window)
    if dialog is None:
        return False
    box = next((n for n in descendants(dialog) if n.getRole() == pyatspi.ROLE_TEXT), None)
    if not check(box is not None, "the dialog has a name box"):
        return False
    box.queryEditableText().setTextContents(name)
    click_at(centre(named(dialog, pyatspi.ROLE_PUSH_BUTTON, "Open")))
    closed = wait_for(lambda: top_level(pyatspi.ROLE_DIALOG, "Open") is None, 10)
    return check(closed, "a click at the centre of the dialog's Open closed it")


def make_video(path):
    # 30 s of small pictures, long enough to be still playing when Stop is
    # clicked.
    subprocess.run(["gst-launch-1.0", "-q", "videotestsrc", "num-buffers=150", "!",
                    "video/x-raw,width=64,height=48,framerate=5/1", "!", "jpegenc", "!", "avimux", "!",
                    "filesink", "location=" + path], check=True)


def tool_tip():
    tip = top_level(pyatspi.ROLE_TOOL_TIP)
    return tip.name if tip is not None and has_state(tip, pyatspi.STATE_SHOWING) else None


def pointer_is_over(button, point):
    # Off the bar first, so that the tool tip goes and comes back with the
    # button under the pointer.
    xdotool("mousemove", 1, 1)
    wait_for(lambda: tool_tip() is None, 5)
    xdotool("mousemove", point[0], point[1])
    wanted = button.description
    shown = wait_for(lambda: tool_tip() == wanted, 5)
    return check(shown, "the pointer at the reported centre of %r shows its tool tip %r, not %r"
                 % (button.name, wanted, tool_tip()))


def press_presses(button, point):
    xdotool("mousemove", point[0], point[1], "mousedown", 1)
    pressed = wait_for(lambda: has_state(button, pyatspi.STATE_PRESSED), 5)
    xdotool("mouseup", 1)
    return check(pressed, "a press at the reported centre of %r pressed it" % button.name)


def main():
    scale = float(os.environ.get("QT_SCALE_FACTOR", "1"))
    folder = tempfile.mkdtemp(prefix="desktrio-clicks.")
    make_video(os.path.join(folder, "clip.avi"))
    program = subprocess.Popen(sys.argv[1:], cwd=folder)
    hits = {"transport": 0, "OK": 0, "Cancel": 0}
    try:
        window = wait_for(find_window)
        if window is None:
            print("FAIL: the window Form1 of desktrio never appeared on the accessibility bus")
            return 1
        reported_where_x_has_it(window, "Form1")

        # The Open dialog, cancelled.
        dialog = open_dialog(window)
        if dialog is not None:
            click_at(centre(named(dialog, pyatspi.ROLE_PUSH_BUTTON, "Cancel")))
            if check(wait_for(lambda: top_level(pyatspi.ROLE_DIALOG, "Open") is None, 10),
                     "a click at the centre of the dialog's Cancel closed it"):
                hits["Cancel"] += 1

        # A name that is not there: the error box, dismissed.
        if open_through_dialog(window, "missing.avi"):
            box = wait_for(lambda: top_level(pyatspi.ROLE_ALERT))
            if check(box is not None, "opening a missing file showed the error box"):
                reported_where_x_has_it(box, box.name)
                click_at(centre(named(box, pyatspi.ROLE_PUSH_BUTTON, "OK")))
                if check(wait_for(lambda: top_level(pyatspi.ROLE_ALERT) is None, 10),
                         "a click at the centre of the box's OK closed it"):
                    hits["OK"] += 1

        # A video open: the transport buttons, left to right.
        bar = named(window, pyatspi.ROLE_FILLER, "Media player")
        buttons = [n for n in bar if n is not None and n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        check(len(buttons) == 7, "the bar has seven buttons: %s" % [b.name for b in buttons])
        if open_through_dialog(window, "clip.avi"):
            play = buttons[0]
            check(wait_for(lambda: has_state(play, pyatspi.STATE_SENSITIVE), 10), "Play is usable once the video is open")
        # Qt shows tool tips in the active window only, and the video's
        # window has just opened.
        xdotool("search", "--name", "^Form1$", "windowactivate", "--sync")
        for button in buttons:
            point = centre(button)
            # What the bus says is at that point is the button itself.
            found = window.queryComponent().getAccessibleAtPoint(point[0], point[1], pyatspi.DESKTOP_COORDS)
            check(found is not None and found.name == button.name,
                  "the object at the reported centre of %r is %r" % (button.name, found and found.name))
            hit = pointer_is_over(button, point)
            if has_state(button, pyatspi.STATE_SENSITIVE):
                if button.name == "Play":
                    click_at(point)
                    hit = check(wait_for(lambda: has_state(buttons[1], pyatspi.STATE_SENSITIVE), 10),
                                "a click at the reported centre of Play started playing") and hit
                elif button.name == "Stop":
                    click_at(point)
                    hit = check(wait_for(lambda: has_state(buttons[0], pyatspi.STATE_SENSITIVE), 10),
                                "a click at the reported centre of Stop stopped") and hit
                else:
                    hit = press_presses(button, point) and hit
            hits["transport"] += 1 if hit else 0
    finally:
        program.terminate()
        program.wait(30)
        subprocess.run(["rm", "-rf", folder])
    print("scale %g: clicks at the reported centres hit %d/7 transport buttons, %d/1 OK of the error box, "
          "%d/1 Cancel of the Open dialog" % (scale, hits["transport"], hits["OK"], hits["Cancel"]))
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
