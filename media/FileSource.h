#pragma once
// The engine's source for file:// names, wherever they come from: the file
// the user opened, or one that a playlist or manifest names. It is GStreamer's
// own file source, put ahead of it, that looks at what a name is before
// opening it and refuses anything but a regular file it may read: opening a
// named pipe that nobody writes, or a device, would block the engine's thread
// for as long as the other end keeps still. A refusal is posted once, on the
// bus of the pipeline that holds the source, however many times the source is
// started and whatever bins lie between (a demuxer of playlists retries its
// segments and keeps their errors to itself).

#include <QString>

#include <glib.h>

// Makes the source the one the engine picks for file:// names. Needs the
// engine started, by whoever started it; the first call registers the
// source, later ones do nothing.
void RegisterFileSource();

// Why the source refused a name: the code of its errors, whose domain is
// FileRefusalDomain() and whose message is the name refused.
enum class FileRefusal {
    NotFound = 1,
    LinkLoop,     // the name leads round a loop of symbolic links
    NameTooLong,  // longer than the file system allows
    NotReadable,  // the file, or a folder on the way, may not be read
    Directory,
    NotRegular,   // a pipe, a socket or a device
};

GQuark FileRefusalDomain();

// The sentence for the refusal of `refused` while `chosen` was opened: about
// the file itself when the two are one ("The file "/a/b.wav" was not
// found."), else about what the chosen file names (""/a/list.m3u8" names
// "/a/pipe.ogg", which is not a regular file.").
QString FileRefusalText(FileRefusal why, const QString& chosen, const QString& refused);
