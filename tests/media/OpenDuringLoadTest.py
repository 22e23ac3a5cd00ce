#!/usr/bin/python3
# "Open File" pressed by a screen reader while a file loads, over the
# accessibility bus (AT-SPI, read with pyatspi as Orca reads it): run under
# tests/support/run-on-display and tests/support/with-accessibility-bus, with
# the program to start as its arguments.
#
# A playlist is chosen in the open dialog, through the dialog's own
# accessible controls; its one segment is on a loopback HTTP server that
# answers only after a few seconds. Pressed while the file loads, "Open File"
# does nothing: no second dialog opens, neither during the load nor after it,
# and the file loads.
import http.server
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi

ANSWER_AFTER = 4.0  # seconds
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


def tone_wav(seconds):
    rate = 8000
    samples = b"".join(struct.pack("<h", 8000 if (i // 9) % 2 else -8000) for i in range(rate * seconds))
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(samples), b"WAVE", b"fmt ", 16, 1, 1, rate,
                         2 * rate, 2, 16, b"data", len(samples))
    return header + samples


class SlowSegment(http.server.BaseHTTPRequestHandler):
    body = tone_wav(3)

    def do_GET(self):
        time.sleep(ANSWER_AFTER)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(self.body)))
        self.end_headers()
        self.wfile.write(self.body)

    def log_message(self, *arguments):
        pass


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "desktrio":
            return app
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def open_dialogs():
    app = program()
    if app is None:
        return []
    return [window for window in app if window is not None and window.name == "Open"
            and window.getState().contains(pyatspi.STATE_SHOWING)]


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press"))


def main():
    folder = tempfile.mkdtemp()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SlowSegment)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    playlist = os.path.join(folder, "slow.m3u8")
    with open(playlist, "w") as out:
        out.write("#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\nhttp://127.0.0.1:%d/tone.wav\n#EXT-X-ENDLIST\n"
                  % server.server_address[1])

    started = subprocess.Popen(sys.argv[1:])
    try:
        window = wait_for(lambda: next((w for w in (program() or []) if w is not None and w.name == "Form1"), None))
        if window is None:
            print("FAIL: the window Form1 of desktrio never appeared on the accessibility bus")
            return 1
        nodes = {}
        for node in descendants(window):
            nodes.setdefault(node.name, node)
        open_file, play = nodes["Open File"], nodes["Play"]
        check(not play.getState().contains(pyatspi.STATE_ENABLED), "Play is not usable before a file is open")

        # The playlist chosen in the dialog, as a screen reader's user does.
        press(open_file)
        dialog = wait_for(lambda: next(iter(open_dialogs()), None))
        if dialog is None:
            print("FAIL: pressing Open File showed no dialog")
            return 1
        name_box = next(n for n in descendants(dialog) if n.getRole() == pyatspi.ROLE_TEXT
                        and n.getState().contains(pyatspi.STATE_EDITABLE) and n.getState().contains(pyatspi.STATE_FOCUSED))
        name_box.queryEditableText().setTextContents(playlist)
        press(next(n for n in descendants(dialog) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "Open"))
        loading_since = time.monotonic()
        check(wait_for(lambda: not open_dialogs(), 10) is not None, "the dialog closes once the playlist is chosen")

        # Pressed again while the segment is on its way.
        time.sleep(0.5)
        press(open_file)
        while time.monotonic() - loading_since < ANSWER_AFTER - 0.5:
            check(not open_dialogs(), "no dialog opens while the file loads")
            if failures:
                break
            time.sleep(0.1)

        check(wait_for(lambda: play.getState().contains(pyatspi.STATE_ENABLED), 20) is not None,
              "the file loads: Play becomes usable")
        # The press is not kept for later either.
        time.sleep(1.0)
        check(not open_dialogs(), "no dialog opens after the load")
    finally:
        started.terminate()
        started.wait(30)
        server.shutdown()
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
