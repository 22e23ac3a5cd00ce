// Video frames as the window paints them, through the engine's conversion:
// pictures coded as YUV (motion JPEG) and as RGB (uncompressed AVI) arrive in
// their own colours, at their own size, channels in the right order; in a
// window smaller than the video, they are made at the size it shows them at.

#include "MediaFixtures.h"

#include "media/TMediaPlayer.h"
#include "media/VideoWindow.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool Near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
        && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
        && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QString Hex(QRgb colour)
{
    return QString("%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

class FramePictureTest : public QObject {
    Q_OBJECT

private slots:
    // Four bands of colour, each wide enough that chroma shared between
    // neighbouring pixels and JPEG's blocks stay inside a band.
    void coloursArriveAsCoded()
    {
        const QList<QRgb> bands{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(250, 200, 40)};
        QImage coded(128, 48, QImage::Format_RGB32);
        QPainter painter(&coded);
        for (int band = 0; band < bands.size(); ++band)
            painter.fillRect(band * 32, 0, 32, 48, QColor(bands[band]));
        painter.end();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TMediaPlayer bar;
        bar.SetFileName(WriteFile(dir.filePath("bands.avi"), JpegPictureAvi(coded)));
        bar.Open();
        auto* window = bar.findChild<VideoWindow*>();
        QVERIFY(window);
        QTRY_VERIFY(!window->Picture().isNull());
        const QImage picture = window->Picture();
        QCOMPARE(picture.size(), coded.size());
        for (int band = 0; band < bands.size(); ++band) {
            const QRgb shown = picture.pixel(band * 32 + 16, 24);
            QVERIFY2(Near(shown, bands[band], 24),
                     qPrintable(QString("band %1 is %2, coded %3").arg(band).arg(Hex(shown), Hex(bands[band]))));
        }
    }

    // The uncompressed fixture's first frame is black and the second one
    // grey 20 in every channel: an RGB picture arrives exact.
    void rgbFramesArriveExact()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TMediaPlayer bar;
        bar.SetFileName(WriteFile(dir.filePath("pictures.avi"), PictureAvi(10)));
        bar.Open();
        auto* window = bar.findChild<VideoWindow*>();
        QVERIFY(window);
        QTRY_VERIFY(!window->Picture().isNull());
        QCOMPARE(window->Picture().size(), QSize(16, 16));
        QCOMPARE(window->Picture().pixel(3, 5) & 0xFFFFFF, 0u);
        bar.Step();
        QTRY_COMPARE(window->Picture().pixel(3, 5) & 0xFFFFFF, QRgb(0x141414));
    }

    // A window made smaller than the video gets its frames made at its own
    // size, aspect kept, and in their colours; made larger again, at the
    // video's own size, never larger.
    void framesAreMadeAtTheSizeShown()
    {
        const QList<QRgb> bands{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(250, 200, 40)};
        QImage coded(320, 180, QImage::Format_RGB32);
        QPainter painter(&coded);
        for (int band = 0; band < bands.size(); ++band)
            painter.fillRect(band * 80, 0, 80, 180, QColor(bands[band]));
        painter.end();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TMediaPlayer bar;
        bar.SetFileName(WriteFile(dir.filePath("bands.avi"), JpegPictureAvi(coded, 50)));
        bar.Open();
        auto* window = bar.findChild<VideoWindow*>();
        QVERIFY(window);
        QTRY_VERIFY(!window->Picture().isNull());
        QCOMPARE(window->Picture().size(), coded.size());

        window->resize(200, 200);
        bar.Play();
        QTRY_COMPARE(window->Picture().size(), QSize(200, 112));
        const QImage picture = window->Picture();
        for (int band = 0; band < bands.size(); ++band) {
            const QRgb shown = picture.pixel(band * 50 + 25, 56);
            QVERIFY2(Near(shown, bands[band], 24),
                     qPrintable(QString("band %1 is %2, coded %3").arg(band).arg(Hex(shown), Hex(bands[band]))));
        }

        window->resize(640, 360);
        QTRY_COMPARE(window->Picture().size(), coded.size());
    }
};

QTEST_MAIN(FramePictureTest)
#include "FramePictureTest.moc"
