#pragma once
// Where a screen reader is told that the program's controls lie, on X11: in
// the screen's own pixels, for every window of the program (the main window,
// the error box, the Open dialog, a tool tip, a list that drops down), so
// that a click at a reported position lands on the control at every scale
// (QT_SCALE_FACTOR, or a screen's factor).
//
// Qt keeps every place in device-independent pixels, and its AT-SPI bridge
// hands them on as they are: at a scale of 2 the transport bar's Play, which
// the X server shows at x 502, would be reported at x 251. So the bridge's tree of objects on the
// accessibility bus is taken over, and the questions about places are
// answered here: the Component interface (extents, position, size, whether
// a point is inside, the object at a point) and the Text interface's
// character extents and offset at a point. Each window's place comes from
// the X server and a control's place in its window is scaled; every other
// question goes on to Qt's bridge unchanged. Points asked about are taken
// back into Qt's pixels the same way.
//
// On Wayland nothing is taken over: a window has no place on the screen that
// a client could know, the compositor scales the surface, and positions stay
// in the surface's own terms.

// Takes the tree over now if the bridge is on, and whenever it comes on
// later (a screen reader started after the program). Once is enough; more
// calls do nothing.
void InstallAccessibleScreenPixels();
