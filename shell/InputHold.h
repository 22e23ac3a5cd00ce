#pragma once
// A wait on the GUI thread that takes no input, as a modal box's does. While
// an object of this class lives, timers, painting and everything else the
// event loop carries go on, but the program's windows take no input from the
// user: mouse, keyboard, wheel, touch and tablet events are dropped, not
// delivered once the wait is over, and a screen reader's actions on the
// program's controls do nothing (shell/AccessibleControls.h). A window's close
// (its close box, Alt+F4, the window manager's) is not held back, so that a
// close of the main window ends the program as at any other time. A modal box
// opened meanwhile takes input as usual.

class InputHold {
public:
    InputHold();
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    // Whether a hold is in force.
    static bool Active();
};
