#pragma once
// Mouse clicks made by the X server itself (the XTEST extension), on a
// connection of their own: they reach the window as a user's clicks do,
// queued by the server whatever the window's thread is doing.

#include <memory>

class XClicks {
public:
    XClicks();
    // Opens the display named by DISPLAY; false when there is none or it
    // lacks XTEST.
    bool Open();
    ~XClicks();
    // Moves the pointer to (x, y) on the screen, presses and releases the
    // left button, and sends both to the server at once.
    void Click(int x, int y);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};
