#pragma once
// A video frame as a picture to paint, made on the processor. Qt's own
// QVideoFrame::toImage() converts on a graphics device and so loads an
// OpenGL stack; where no graphics processor helps, that is a software
// renderer of a hundred megabytes and more, for a few multiplications a
// pixel. The formats that decoders give (planar and packed YUV, grey, RGB)
// are converted here; others still go through toImage().

#include <QImage>

class QVideoFrame;

// The frame as an RGB32 picture, or a null picture when the frame cannot be
// read. YUV is read with the frame's colour range (video or full) and matrix
// (BT.709 for BT.709 and wider, BT.601 otherwise).
QImage PictureOf(const QVideoFrame& frame);
