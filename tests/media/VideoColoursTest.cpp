// The colours of a video as the screen shows them: a known frame, bands of
// pure red, green and blue and one mixed colour, coded as uncompressed RGB so
// that the engine hands over exactly those values, played in the real window
// on an X display and read back from the X server, pixel for pixel. The
// engine's frames are bytes and the picture painted from them is words of
// 32 bits, so a wrong channel order shows on one byte order only: the test
// runs on little-endian x86-64 and under qemu-user on big-endian s390x.

#include "MediaFixtures.h"

#include "mainwindow/Unit1.h"
#include "media/TMediaPlayer.h"
#include "media/VideoWindow.h"
#include "tests/support/DesktrioTestMain.h"

#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Hex(QRgb colour)
{
    return QString("%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// The first pixel where shown differs from coded, in words; empty when none.
QString FirstDifference(const QImage& shown, const QImage& coded)
{
    if (shown.size() != coded.size())
        return QStringLiteral("the window is %1 x %2, the frame %3 x %4")
            .arg(shown.width()).arg(shown.height()).arg(coded.width()).arg(coded.height());
    for (int y = 0; y < coded.height(); ++y)
        for (int x = 0; x < coded.width(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) != (coded.pixel(x, y) & 0xFFFFFF))
                return QStringLiteral("pixel %1,%2 is %3 on the screen, %4 in the frame")
                    .arg(x).arg(y).arg(Hex(shown.pixel(x, y)), Hex(coded.pixel(x, y)));
    return QString();
}

// What the X server holds of the window's area.
QImage Shown(VideoWindow& window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class VideoColoursTest : public QObject {
    Q_OBJECT

private slots:
    void frameReachesTheScreenInItsColours()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "run it on an X display");
        const QList<QRgb> bands{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(250, 200, 40)};
        constexpr int kBand = 30;
        QImage coded(kBand * static_cast<int>(bands.size()), 40, QImage::Format_RGB32);
        QPainter painter(&coded);
        for (int band = 0; band < bands.size(); ++band)
            painter.fillRect(band * kBand, 0, kBand, coded.height(), QColor(bands[band]));
        painter.end();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TMediaPlayer& bar = *form.MediaPlayer1;
        bar.SetFileName(WriteFile(dir.filePath("bands.avi"), RgbPictureAvi(coded)));
        bar.Open();
        QPointer<VideoWindow> window = bar.findChild<VideoWindow*>();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(!window->Picture().isNull());
        // At its own size the picture is copied to the screen as it is.
        QTRY_COMPARE(window->size(), coded.size());
        QTRY_VERIFY2(FirstDifference(Shown(*window), coded).isEmpty(),
                     qPrintable(FirstDifference(Shown(*window), coded)));
        bar.Play();
        QTRY_COMPARE(bar.State(), TMediaPlayer::PlayState::Stopped);
        QVERIFY2(FirstDifference(Shown(*window), coded).isEmpty(), qPrintable(FirstDifference(Shown(*window), coded)));
    }
};

DESKTRIO_TEST_MAIN(VideoColoursTest)
#include "VideoColoursTest.moc"
