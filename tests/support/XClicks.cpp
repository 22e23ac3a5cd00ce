/*
 * Open keeps a display connection only once the server has confirmed XTEST, Click queues its fake
 * events on it, and the destructor closes it; Click needs an earlier Open that returned true.
 */
#include "tests/support/XClicks.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

struct XClicks::Connection {
    Display* display = nullptr;
};

XClicks::XClicks() = default;

bool XClicks::Open()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return false;
    }
    connection_ = std::make_unique<Connection>();
    connection_->display = display;
    return true;
}

XClicks::~XClicks()
{
    if (connection_)
        XCloseDisplay(connection_->display);
}

void XClicks::Click(int x, int y)
{
    Display* display = connection_->display;
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    // Xlib buffers requests, so without the flush the click could stay in this process.
    XFlush(display);
}
