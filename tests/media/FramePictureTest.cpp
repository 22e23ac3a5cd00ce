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

// Four bands of colour side by side, each wide enough that chroma shared
// between neighbouring pixels and JPEG's blocks stay inside a band.
const QList<QRgb> kBands{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(250, 200, 40)};

QImage Bands(QSize size)
{
    QImage coded(size, QImage::Format_RGB32);
    QPainter painter(&coded);
    const int width = size.width() / static_cast<int>(kBands.size());
    for (int band = 0; band < kBands.size(); ++band)
        painter.fillRect(band * width, 0, width, size.height(), QColor(kBands[band]));
    return coded;
}

// Whether each band of picture shows its colour, at the middle of the band.
QString WrongBands(const QImage& picture)
{
    QString wrong;
    const int width = picture.width() / static_cast<int>(kBands.size());
    for (int band = 0; band < kBands.size(); ++band) {
        const QRgb shown = picture.pixel(band * width + width / 2, picture.height() / 2);
        if (!Near(shown, kBands[band], 24))
            wrong += QString("band %1 is %2, coded %3; ").arg(band).arg(Hex(shown), Hex(kBands[band]));
    }
    return wrong;
}

} // namespace

class FramePictureTest : public QObject {
    Q_OBJECT

private slots:
    void coloursArriveAsCoded()
    {
        const QImage coded = Bands({128, 48});
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TMediaPlayer bar;
        bar.SetFileName(WriteFile(dir.filePath("bands.avi"), JpegPictureAvi(coded)));
        bar.Open();
        auto* window = bar.findChild<VideoWindow*>();
        QVERIFY(window);
        QTRY_VERIFY(!window->Picture().isNull());
        QCOMPARE(window->Picture().size(), coded.size());
        QCOMPARE(WrongBands(window->Picture()), QString());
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
        const QImage coded = Bands({320, 180});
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
        QCOMPARE(WrongBands(window->Picture()), QString());

        window->resize(640, 360);
        QTRY_COMPARE(window->Picture().size(), coded.size());
    }
};

QTEST_MAIN(FramePictureTest)
#include "FramePictureTest.moc"
