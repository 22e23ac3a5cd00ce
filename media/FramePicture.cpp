/*
 * Turns a video frame into a 32-bit RGB picture on the CPU. PictureOf looks up the pixel format:
 * YUV and grey formats get a Layout, which tells where each component lies, and a Matrix of
 * integer factors, and ConvertYuv computes the picture from both. Other formats that QImage can
 * read are wrapped and copied, and the rest go to Qt's own conversion. The frame's bytes are valid
 * only while it is mapped, so the picture must own its pixels before the unmap.
 */
#include "media/FramePicture.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <optional>

namespace {

// Where the three components of pixel x sit in a row: the plane, the step
// from one pixel to the next and the offset of the first. Chroma is shared
// by 2^shiftX pixels of a row and 2^shiftY rows.
struct Component {
    int plane;
    int step;
    int offset;
};

struct Layout {
    Component y;
    Component u;
    Component v;
    int shiftX;
    int shiftY;
    bool grey;  // no chroma at all
};

std::optional<Layout> LayoutOf(QVideoFrameFormat::PixelFormat format)
{
    using F = QVideoFrameFormat;
    switch (format) {
    case F::Format_YUV420P: return Layout{{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, 1, 1, false};
    case F::Format_YV12:    return Layout{{0, 1, 0}, {2, 1, 0}, {1, 1, 0}, 1, 1, false};
    case F::Format_YUV422P: return Layout{{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, 1, 0, false};
    case F::Format_NV12:    return Layout{{0, 1, 0}, {1, 2, 0}, {1, 2, 1}, 1, 1, false};
    case F::Format_NV21:    return Layout{{0, 1, 0}, {1, 2, 1}, {1, 2, 0}, 1, 1, false};
    // Bytes run Y0 U Y1 V: pixel 3 has its luma at byte 3 * 2 = 6 and, as chroma pair 3 >> 1 = 1,
    // its U at 5 and V at 7.
    case F::Format_YUYV:    return Layout{{0, 2, 0}, {0, 4, 1}, {0, 4, 3}, 1, 0, false};
    case F::Format_UYVY:    return Layout{{0, 2, 1}, {0, 4, 0}, {0, 4, 2}, 1, 0, false};
    case F::Format_Y8:      return Layout{{0, 1, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0, true};
    default: return std::nullopt;
    }
}

// Fixed-point factors, scaled by 256, from Y'CbCr to R'G'B'.
struct Matrix {
    int yScale;  // 256 for full range, 298 (255/219) for video range
    int yOffset; // 0 or 16
    int rFromV;
    // Both green factors are stored positive and subtracted in ConvertYuv.
    int gFromU;
    int gFromV;
    int bFromU;
};

// A range other than full counts as video range.
Matrix MatrixOf(const QVideoFrameFormat& format)
{
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    const bool bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709
        || format.colorSpace() == QVideoFrameFormat::ColorSpace_BT2020;
    if (bt709)
        return full ? Matrix{256, 0, 403, 48, 120, 475} : Matrix{298, 16, 459, 55, 136, 541};
    return full ? Matrix{256, 0, 359, 88, 183, 454} : Matrix{298, 16, 409, 100, 208, 516};
}

inline int Clamp(int value)
{
    return std::clamp(value, 0, 255);
}

QImage ConvertYuv(const QVideoFrame& frame, const Layout& layout, const Matrix& m)
{
    const int width = frame.width();
    const int height = frame.height();
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    for (int row = 0; row < height; ++row) {
        const auto rowOf = [&](const Component& c, int shiftY) {
            // Rows are found by the plane's own stride, which may exceed the width. With shiftY 1,
            // rows 4 and 5 both read chroma row 2.
            return frame.bits(c.plane) + (row >> shiftY) * frame.bytesPerLine(c.plane) + c.offset;
        };
        const uchar* yRow = rowOf(layout.y, 0);
        const uchar* uRow = layout.grey ? nullptr : rowOf(layout.u, layout.shiftY);
        const uchar* vRow = layout.grey ? nullptr : rowOf(layout.v, layout.shiftY);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(row));
        for (int x = 0; x < width; ++x) {
            // The 128 is half of 256, so the later shift by 8 rounds to nearest.
            const int luma = m.yScale * (yRow[x * layout.y.step] - m.yOffset) + 128;
            int d = 0;
            int e = 0;
            if (!layout.grey) {
                const int chroma = x >> layout.shiftX;
                d = uRow[chroma * layout.u.step] - 128;
                e = vRow[chroma * layout.v.step] - 128;
            }
            // Sums can leave the byte range, hence the clamp. Full range BT.601 with Y 100, U 128,
            // V 200 gives e = 72 and red (25728 + 359 * 72) >> 8 = 201, green 49, blue 100.
            out[x] = qRgb(Clamp((luma + m.rFromV * e) >> 8),
                          Clamp((luma - m.gFromU * d - m.gFromV * e) >> 8),
                          Clamp((luma + m.bFromU * d) >> 8));
        }
    }
    return picture;
}

} // namespace

QImage PictureOf(const QVideoFrame& source)
{
    QVideoFrame frame = source;  // shares the data; mapping needs a frame of its own
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    const QImage::Format imageFormat = QVideoFrameFormat::imageFormatFromPixelFormat(format);
    const std::optional<Layout> layout = LayoutOf(format);
    // A format with a layout takes that path even if QImage knows it too, so grey also gets its
    // range scaled.
    if (imageFormat == QImage::Format_Invalid && !layout)
        return frame.toImage();
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    QImage picture;
    if (layout) {
        picture = ConvertYuv(frame, *layout, MatrixOf(frame.surfaceFormat()));
    } else {
        // A view of the mapped frame, copied before the frame is unmapped.
        const QImage view(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0),
                          imageFormat);
        // Converting to the format it already has would only share the mapped bytes, so RGB32
        // needs a deep copy.
        picture = view.format() == QImage::Format_RGB32 ? view.copy()
                                                         : view.convertToFormat(QImage::Format_RGB32);
    }
    frame.unmap();
    return picture;
}
