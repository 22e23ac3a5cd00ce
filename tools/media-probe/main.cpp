// media-probe FILE...: plays each file through the program's own media device
// to its end and says how it went, one line a file:
//   ok <file> <length> ms audio|video, played in <time> ms
//   failed <file>: <the failure's message>
// Exits 0 when every file played to its end, for at least half its length. Used to check that an installed
// Desktrio has every engine plugin it needs (tools/check-package); runs
// without a display under QT_QPA_PLATFORM=offscreen.

#include "calculator/Exception.h"
#include "media/MediaDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QWidget>

#include <cstdio>

namespace {

// Longer than any probe file plays.
constexpr qint64 kPlayBoundMs = 30'000;

bool PlayToTheEnd(const QString& fileName, QWidget& owner, QTextStream& out)
{
    try {
        const std::unique_ptr<MediaDevice> device = MediaDevice::Open(fileName, &owner);
        device->Play();
        QElapsedTimer playing;
        playing.start();
        while (!device->AtEnd() && playing.elapsed() < kPlayBoundMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!device->AtEnd()) {
            out << "failed " << fileName << ": still at " << device->Position() << " of " << device->Length()
                << " ms after " << kPlayBoundMs << " ms\n";
            return false;
        }
        // An engine that could not decode the stream reaches the end at once.
        if (device->Length() <= 0 || playing.elapsed() < device->Length() / 2) {
            out << "failed " << fileName << ": ended after " << playing.elapsed() << " ms of "
                << device->Length() << " ms\n";
            return false;
        }
        out << "ok " << fileName << ' ' << device->Length() << " ms " << (device->HasVideo() ? "video" : "audio")
            << ", played in " << playing.elapsed() << " ms\n";
        return true;
    } catch (const Exception& failure) {
        out << "failed " << fileName << ": " << QString::fromStdString(failure.Message()) << '\n';
        return false;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QTextStream out(stdout);
    const QStringList files = QApplication::arguments().mid(1);
    if (files.isEmpty()) {
        std::fputs("usage: media-probe FILE...\n", stderr);
        return 2;
    }
    QWidget owner;
    bool allPlayed = true;
    for (const QString& file : files) {
        allPlayed = PlayToTheEnd(file, owner, out) && allPlayed;
        out.flush();
    }
    return allPlayed ? 0 : 1;
}
