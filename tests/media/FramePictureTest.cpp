// Video frames as pictures: each YUV layout that decoders give, read in both
// colour ranges, and a frame already in RGB. Every frame is 4 x 2 pixels, its
// left half one colour and its right half another, so that a chroma sample
// read from the wrong place or plane shows.

#include "media/FramePicture.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QtTest>

using Planes = QList<QList<QByteArray>>;  // plane, row, bytes
using Format = QVideoFrameFormat::PixelFormat;
using Range = QVideoFrameFormat::ColorRange;

Q_DECLARE_METATYPE(Planes)

namespace {

// Y'CbCr of the two colours, BT.601: pure red and pure blue.
struct Yuv {
    char y, u, v;
};
constexpr Yuv kRedVideo{81, 90, static_cast<char>(240)};
constexpr Yuv kBlueVideo{41, static_cast<char>(240), 110};
constexpr Yuv kRedFull{76, 85, static_cast<char>(255)};
constexpr Yuv kBlueFull{29, static_cast<char>(255), 107};

QByteArray Bytes(std::initializer_list<char> bytes)
{
    return QByteArray(bytes.begin(), static_cast<qsizetype>(bytes.size()));
}

QByteArray LumaRow(Yuv a, Yuv b)
{
    return Bytes({a.y, a.y, b.y, b.y});
}

QVideoFrame FrameOf(Format format, Range range, const Planes& planes)
{
    QVideoFrameFormat surface({4, 2}, format);
    surface.setColorRange(range);
    surface.setColorSpace(QVideoFrameFormat::ColorSpace_BT601);
    QVideoFrame frame(surface);
    if (!frame.map(QVideoFrame::WriteOnly))
        qFatal("cannot map a new frame");
    for (int plane = 0; plane < planes.size(); ++plane) {
        for (int row = 0; row < planes[plane].size(); ++row) {
            const QByteArray& bytes = planes[plane][row];
            memcpy(frame.bits(plane) + row * frame.bytesPerLine(plane), bytes.constData(),
                   static_cast<size_t>(bytes.size()));
        }
    }
    frame.unmap();
    return frame;
}

bool Near(QRgb actual, QRgb expected)
{
    return std::abs(qRed(actual) - qRed(expected)) <= 2
        && std::abs(qGreen(actual) - qGreen(expected)) <= 2
        && std::abs(qBlue(actual) - qBlue(expected)) <= 2;
}

} // namespace

class FramePictureTest : public QObject {
    Q_OBJECT

private slots:
    void yuvLayouts_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<Range>("range");
        QTest::addColumn<Planes>("planes");
        for (const Range range : {QVideoFrameFormat::ColorRange_Video, QVideoFrameFormat::ColorRange_Full}) {
            const bool full = range == QVideoFrameFormat::ColorRange_Full;
            const Yuv a = full ? kRedFull : kRedVideo;
            const Yuv b = full ? kBlueFull : kBlueVideo;
            const QByteArray luma = LumaRow(a, b);
            const char* name = full ? "full" : "video";
            QTest::addRow("YUV420P %s", name) << QVideoFrameFormat::Format_YUV420P << range
                << Planes{{luma, luma}, {Bytes({a.u, b.u})}, {Bytes({a.v, b.v})}};
            QTest::addRow("YV12 %s", name) << QVideoFrameFormat::Format_YV12 << range
                << Planes{{luma, luma}, {Bytes({a.v, b.v})}, {Bytes({a.u, b.u})}};
            QTest::addRow("YUV422P %s", name) << QVideoFrameFormat::Format_YUV422P << range
                << Planes{{luma, luma}, {Bytes({a.u, b.u}), Bytes({a.u, b.u})},
                          {Bytes({a.v, b.v}), Bytes({a.v, b.v})}};
            QTest::addRow("NV12 %s", name) << QVideoFrameFormat::Format_NV12 << range
                << Planes{{luma, luma}, {Bytes({a.u, a.v, b.u, b.v})}};
            QTest::addRow("NV21 %s", name) << QVideoFrameFormat::Format_NV21 << range
                << Planes{{luma, luma}, {Bytes({a.v, a.u, b.v, b.u})}};
            const QByteArray yuyv = Bytes({a.y, a.u, a.y, a.v, b.y, b.u, b.y, b.v});
            QTest::addRow("YUYV %s", name) << QVideoFrameFormat::Format_YUYV << range
                << Planes{{yuyv, yuyv}};
            const QByteArray uyvy = Bytes({a.u, a.y, a.v, a.y, b.u, b.y, b.v, b.y});
            QTest::addRow("UYVY %s", name) << QVideoFrameFormat::Format_UYVY << range
                << Planes{{uyvy, uyvy}};
        }
    }

    void yuvLayouts()
    {
        QFETCH(Format, format);
        QFETCH(Range, range);
        QFETCH(Planes, planes);
        const QImage picture = PictureOf(FrameOf(format, range, planes));
        QCOMPARE(picture.size(), QSize(4, 2));
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                const QRgb expected = x < 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
                QVERIFY2(Near(picture.pixel(x, y), expected),
                         qPrintable(QString("pixel %1,%2 is %3").arg(x).arg(y)
                                        .arg(picture.pixel(x, y), 8, 16, QLatin1Char('0'))));
            }
        }
    }

    // Grey has no chroma: 16 is black and 235 white in video range.
    void greyInVideoRange()
    {
        const QByteArray row = Bytes({16, 16, static_cast<char>(235), static_cast<char>(235)});
        const QImage picture = PictureOf(FrameOf(QVideoFrameFormat::Format_Y8,
                                                 QVideoFrameFormat::ColorRange_Video, {{row, row}}));
        QCOMPARE(picture.pixel(0, 1), qRgb(0, 0, 0));
        QCOMPARE(picture.pixel(3, 1), qRgb(255, 255, 255));
    }

    // A frame in an RGB layout is copied as it is, padding and all left behind.
    void rgbFrameIsCopied()
    {
        // BGRA in memory: blue, green, red, alpha.
        const QByteArray row = Bytes({10, 20, 30, static_cast<char>(255), 40, 50, 60, static_cast<char>(255),
                                      1, 2, 3, static_cast<char>(255), 4, 5, 6, static_cast<char>(255)});
        const QImage picture = PictureOf(FrameOf(QVideoFrameFormat::Format_BGRA8888,
                                                 QVideoFrameFormat::ColorRange_Full, {{row, row}}));
        QCOMPARE(picture.format(), QImage::Format_RGB32);
        QCOMPARE(picture.pixel(0, 0), qRgb(30, 20, 10));
        QCOMPARE(picture.pixel(3, 1), qRgb(6, 5, 4));
    }
};

QTEST_MAIN(FramePictureTest)
#include "FramePictureTest.moc"
