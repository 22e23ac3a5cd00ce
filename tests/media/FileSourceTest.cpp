// The refusing file source when another part of the program has started the
// media engine first, when it is registered more than once, and how often a
// refusal is told. Its own program: the engine is started here, before any
// file is opened.

#include "MediaFixtures.h"

#include "media/EMCIDeviceError.h"
#include "media/FileSource.h"
#include "media/TMediaPlayer.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QtTest>

#include <gst/gst.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString OpenFailure(TMediaPlayer& bar, const QString& name)
{
    bar.SetFileName(name);
    try {
        bar.Open();
    } catch (const EMCIDeviceError& failure) {
        return QString::fromStdString(failure.Message());
    }
    return {};
}

// What this process writes to standard error while the object lives.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        if (!file_.open())
            qFatal("cannot make a file for standard error");
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { Restore(); }

    QStringList Lines()
    {
        Restore();
        file_.seek(0);
        return QString::fromLocal8Bit(file_.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

} // namespace

class FileSourceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkdir("folder.wav"));
        QCOMPARE(mkfifo(QFile::encodeName(dir_.filePath("pipe.ogg")).constData(), 0600), 0);
        WriteFile(dir_.filePath("list.m3u8"), "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n"
                                                  + QUrl::fromLocalFile(dir_.filePath("pipe.ogg")).toEncoded()
                                                  + "\n#EXT-X-ENDLIST\n");
        // Another part of the program starts the engine before any file is
        // opened.
        QVERIFY(!gst_is_initialized());
        gst_init(nullptr, nullptr);
    }

    void refusesWhenTheEngineWasStartedElsewhere()
    {
        TMediaPlayer bar;
        const QString failure = OpenFailure(bar, dir_.filePath("folder.wav"));
        QVERIFY2(failure.contains("is a directory, not a media file"), qPrintable(failure));
    }

    // Registered again, as by a second start of the engine: nothing is
    // registered twice (GLib would warn of a type that exists), and files
    // are refused as before.
    void registeringAgainDoesNothing()
    {
        const GLogLevelFlags fatalBefore =
            g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
        RegisterFileSource();
        RegisterFileSource();
        g_log_set_always_fatal(fatalBefore);
        TMediaPlayer bar;
        const QString failure = OpenFailure(bar, dir_.filePath("pipe.ogg"));
        QVERIFY2(failure.contains("is not a regular file"), qPrintable(failure));
    }

    void refusalIsToldOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("failureText");
        QTest::newRow("directory") << "folder.wav" << "is a directory";
        QTest::newRow("named pipe") << "pipe.ogg" << "is not a regular file";
        // The demuxer of the playlist tries its segment again and again.
        QTest::newRow("playlist naming a pipe") << "list.m3u8" << "which is not a regular file";
    }

    // One box, and one line on standard error, for each refused open.
    void refusalIsToldOnce()
    {
        QFETCH(QString, name);
        QFETCH(QString, failureText);
        TMediaPlayer bar;
        QString failure;
        QStringList told;
        {
            StandardErrorCapture standardError;
            // What the engine reports after the open has failed reaches no
            // device: every line is written by the time it returns.
            failure = OpenFailure(bar, dir_.filePath(name));
            told = standardError.Lines().filter(QRegularExpression("^media engine:"));
        }
        QVERIFY2(failure.contains(failureText), qPrintable(failure));
        QVERIFY2(told.size() == 1, qPrintable(told.join(u'\n')));
    }
};

QTEST_MAIN(FileSourceTest)
#include "FileSourceTest.moc"
