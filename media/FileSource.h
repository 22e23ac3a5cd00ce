#pragma once
// The engine's source for file:// names, wherever they come from: the file
// the user opened, or one that a playlist or manifest names. It is GStreamer's
// own file source, put ahead of it, that looks at what a name is before
// opening it and refuses anything but a regular file with a clear sentence:
// opening a named pipe that nobody writes, or a device, would block the
// engine's thread for as long as the other end keeps still.

#include <glib.h>

// Makes the source the one the engine picks for file:// names. Once, after
// the engine is initialised.
void RegisterFileSource();

// The error domain of the source's refusals; their message is the sentence
// to show.
GQuark FileRefusalDomain();
