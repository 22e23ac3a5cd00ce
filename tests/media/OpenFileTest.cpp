// "Open File": the dialog's name before every showing, what a cancelled or
// confirmed choice does to the bar, the real file dialog's settings, and
// files the engine cannot play.

#include "MediaFixtures.h"

#include "media/EMCIDeviceError.h"
#include "media/MediaDevice.h"
#include "media/TMediaPlayer.h"
#include "media/TOpenDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using PlayState = TMediaPlayer::PlayState;

namespace {

// Stands in for the user: each showing confirms the next name, or cancels
// when the next answer is empty. Remembers the name each showing started with.
class ScriptedDialog : public TOpenDialog {
public:
    QList<std::optional<QString>> answers;
    QStringList shownWith;

    bool Execute() override
    {
        shownWith << FileName();
        const std::optional<QString> answer = answers.takeFirst();
        if (!answer)
            return false;
        SetFileName(*answer);
        return true;
    }
};

QString OpenFailure(TMediaPlayer& bar)
{
    try {
        bar.Open();
    } catch (const EMCIDeviceError& failure) {
        return QString::fromStdString(failure.Message());
    }
    return {};
}

bool AnyButtonUsable(const TMediaPlayer& bar)
{
    for (const QAbstractButton* button : bar.findChildren<QAbstractButton*>())
        if (button->isEnabled())
            return true;
    return false;
}

// Lets a reader blocked opening a named pipe go: opens the writing end and
// closes it at once, so that the reader sees the end of the data.
bool ReleaseReader(const QString& pipe)
{
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;  // no reader
    ::close(fd);
    return true;
}

// Releases the pipe's reader after a while unless cancelled first, so that a
// window frozen behind the reader fails the test instead of hanging it.
class PipeRescue {
public:
    PipeRescue(QString pipe, std::chrono::seconds after)
        : thread_([this, pipe, after] {
              std::unique_lock lock(mutex_);
              if (!cancelled_.wait_for(lock, after, [this] { return done_; }))
                  ReleaseReader(pipe);
          })
    {
    }
    ~PipeRescue()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cancelled_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cancelled_;
    bool done_ = false;
    std::thread thread_;
};

// Makes a fixture inside a folder and returns the name to open.
using MakeFixture = std::function<QString(const QDir&)>;

} // namespace

Q_DECLARE_METATYPE(MakeFixture)

class OpenFileTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString tone_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        tone_ = WriteFile(dir_.filePath("tone.wav"), ToneWav(3000));
    }

    void everyShowingStartsWithZero()
    {
        TMediaPlayer bar;
        ScriptedDialog dialog;
        dialog.answers = {tone_, std::nullopt, tone_};
        for (int showing = 0; showing < 3; ++showing)
            ChooseAndOpenMedia(dialog, bar);
        QCOMPARE(dialog.shownWith, QStringList({"0", "0", "0"}));
    }

    void cancelChangesNothingEvenWhilePlaying()
    {
        TMediaPlayer bar;
        bar.SetFileName(tone_);
        bar.Open();
        bar.Play();
        QPointer<MediaDevice> engine = bar.findChild<MediaDevice*>();
        ScriptedDialog dialog;
        dialog.answers = {std::nullopt};

        ChooseAndOpenMedia(dialog, bar);
        QCOMPARE(dialog.FileName(), QString("0"));
        QCOMPARE(bar.FileName(), tone_);
        QVERIFY(engine);
        QCOMPARE(bar.State(), PlayState::Playing);
        const qint64 position = bar.Position();
        QTRY_VERIFY(bar.Position() > position);
    }

    void confirmedFileIsOpenedAndReplacesThePlayingOne()
    {
        TMediaPlayer bar;
        bar.SetFileName(tone_);
        bar.Open();
        bar.Play();
        QPointer<MediaDevice> first = bar.findChild<MediaDevice*>();
        QDir folder(dir_.path());
        QVERIFY(folder.mkpath("named zero"));
        // Named "0": the full path is not "0", so it counts as chosen.
        const QString zero = WriteFile(folder.filePath("named zero/0"), ToneWav(500));
        ScriptedDialog dialog;
        dialog.answers = {zero};

        ChooseAndOpenMedia(dialog, bar);
        QVERIFY(!first);
        QCOMPARE(bar.FileName(), zero);
        QCOMPARE(bar.State(), PlayState::Stopped);
        QCOMPARE(bar.Length(), 500);
    }

    void failedChoiceLeavesNothingOpen()
    {
        TMediaPlayer bar;
        bar.SetFileName(tone_);
        bar.Open();
        bar.Play();
        const QString missing = dir_.filePath("missing.wav");
        ScriptedDialog dialog;
        dialog.answers = {missing};

        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, ChooseAndOpenMedia(dialog, bar));
        QCOMPARE(bar.State(), PlayState::NoDevice);
        QVERIFY(!AnyButtonUsable(bar));
        QVERIFY(!bar.findChild<MediaDevice*>());
        QCOMPARE(bar.FileName(), missing);
        QCOMPARE(dialog.FileName(), missing);
    }

    void fileDialog_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("typed");  // relative to the temporary folder
        QTest::newRow("cancelled") << false << QString("tone.wav");
        QTest::newRow("existing file") << true << QString("tone.wav");
        QTest::newRow("name that does not exist") << true << QString("not there.mp3");
        // Well past the 260 characters some systems allow a path.
        QTest::newRow("long path") << true << QString(20, 'd') + "/" + QString(250, 'f') + ".wav";
    }

    // The real dialog, answered from inside its own modal loop.
    void fileDialog()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, typed);
        const QString path = dir_.filePath(typed);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QWidget window;
        TOpenDialog dialog(&window);
        dialog.SetFileName("0");
        QString nameBox;
        bool sizeGrip = false;
        QFileDialog::FileMode mode = QFileDialog::Directory;
        QWidget* dialogParent = nullptr;

        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!shown)
                return;  // not shown yet
            answer.stop();
            auto* nameEdit = shown->findChild<QLineEdit*>("fileNameEdit");
            nameBox = nameEdit ? nameEdit->text() : QString();
            sizeGrip = shown->isSizeGripEnabled();
            mode = shown->fileMode();
            dialogParent = shown->parentWidget();
            if (!confirm) {
                shown->reject();
                return;
            }
            nameEdit->setText(path);
            QTest::keyClick(nameEdit, Qt::Key_Return);
        });
        answer.start(10);

        QCOMPARE(dialog.Execute(), confirm);
        QCOMPARE(nameBox, QString("0"));
        QVERIFY(sizeGrip);
        QCOMPARE(mode, QFileDialog::AnyFile);
        QCOMPARE(dialogParent, &window);
        QCOMPARE(dialog.FileName(), confirm ? path : QString("0"));
    }

    void uriTypedInTheDialog_data()
    {
        QTest::addColumn<QString>("typed");  // %1: the encoded path of a playable file
        QTest::addColumn<QString>("failureText");  // "" when the file opens
        QTest::newRow("file URI with escapes") << "file://%1" << "";
        QTest::newRow("file URI naming its host") << "file://localhost%1" << "";
        const QString elsewhere = "\"%1\" is not a file on this computer: only local files can be opened.";
        QTest::newRow("web address") << "https://127.0.0.1:9/song.mp3"
                                     << elsewhere.arg("https://127.0.0.1:9/song.mp3");
        QTest::newRow("file URI of another computer") << "file://elsewhere/song.mp3"
                                                      << elsewhere.arg("file://elsewhere/song.mp3");
    }

    // A URI typed (or pasted) into the real dialog, confirmed with Return:
    // a file: URI opens the file it names, any other one gets a clear box.
    void uriTypedInTheDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, failureText);
        // Spaces and a letter beyond ASCII, each %-escaped in the URI.
        const QString file = WriteFile(dir_.filePath("t\u00f6ne d\u00e9j\u00e0.wav"), ToneWav(300));
        if (typed.contains("%1")) {
            typed = typed.arg(QUrl::fromLocalFile(file).path(QUrl::FullyEncoded));
            QVERIFY(typed.contains("%20") && typed.contains("%C3%B6"));
        }
        QWidget window;
        TOpenDialog dialog(&window);
        auto* bar = new TMediaPlayer(&window);
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            answer.stop();
            auto* nameEdit = shown->findChild<QLineEdit*>("fileNameEdit");
            nameEdit->setText(typed);
            QTest::keyClick(nameEdit, Qt::Key_Return);
        });
        answer.start(10);

        QString failure;
        try {
            ChooseAndOpenMedia(dialog, *bar);
        } catch (const EMCIDeviceError& error) {
            failure = QString::fromStdString(error.Message());
        }
        QCOMPARE(failure, failureText);
        QCOMPARE(dialog.FileName(), typed);
        QCOMPARE(bar->State(), failureText.isEmpty() ? PlayState::Stopped : PlayState::NoDevice);
        if (failureText.isEmpty())
            QCOMPARE(bar->Length(), 300);
    }

    void badInput_data()
    {
        QTest::addColumn<MakeFixture>("make");
        QTest::addColumn<bool>("plays");
        QTest::addColumn<QString>("failureText");  // a part of it, or "" for any

        const auto file = [](const char* name, QByteArray bytes) {
            return MakeFixture([=](const QDir& in) { return WriteFile(in.filePath(name), bytes); });
        };
        QByteArray garbage(4000, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<char>((i * 7919) % 251);

        QTest::newRow("missing file") << MakeFixture([](const QDir& in) {
            return in.filePath("missing.wav");
        }) << false << "not found";
        QTest::newRow("empty .mp3") << file("empty.mp3", {}) << false << "";
        QTest::newRow("garbage .mp3") << file("garbage.mp3", garbage) << false << "";
        QTest::newRow("garbage .wav") << file("garbage.wav", garbage) << false << "";
        QTest::newRow("WAV header only") << file("header.wav", ToneWav(1000).left(30)) << false << "";
        QTest::newRow("truncated WAV") << file("cut.wav", ToneWav(1000).left(3000)) << true << "";
        QTest::newRow("directory") << MakeFixture([](const QDir& in) {
            in.mkdir("folder.wav");
            return in.filePath("folder.wav");
        }) << false << "is a directory";
        QTest::newRow("named pipe") << MakeFixture([](const QDir& in) {
            const QString path = in.filePath("pipe.wav");
            if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                qFatal("mkfifo failed");
            return path;
        }) << false << "is not a regular file";
        // A playlist whose segment is on a loopback port where nothing listens.
        QTest::newRow("unreachable network segment") << file("remote.m3u8",
            "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://127.0.0.1:9/seg.ts\n#EXT-X-ENDLIST\n")
            << false << "could not be reached";
        QTest::newRow("no name") << MakeFixture([](const QDir&) { return QString(); })
                                 << false << "No file name given";
        QTest::newRow("spaces and non-ASCII name")
            << file("t\u00f6ne d\u00e9j\u00e0 \u266a.wav", ToneWav(300)) << true << "";
    }

    // One clear EMCIDeviceError, or a file that plays to its end; either way
    // a good file opens afterwards.
    void badInput()
    {
        QFETCH(MakeFixture, make);
        QFETCH(bool, plays);
        QFETCH(QString, failureText);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString name = make(QDir(folder.path()));
        TMediaPlayer bar;
        bar.SetFileName(name);

        const QString failure = OpenFailure(bar);
        if (plays) {
            QCOMPARE(failure, QString());
            bar.Play();
            QCOMPARE(bar.State(), PlayState::Playing);
            QTRY_COMPARE(bar.State(), PlayState::Stopped);
            QCOMPARE(bar.Position(), bar.Length());
        } else {
            QVERIFY(!failure.isEmpty());
            QVERIFY2(failure.contains(failureText), qPrintable(failure));
            QVERIFY2(!failure.contains("did not load"), qPrintable(failure));
            // Words for the user, never the engine's source files or element paths.
            QVERIFY2(!failure.contains(".c(") && !failure.contains("/Gst"), qPrintable(failure));
            QCOMPARE(bar.State(), PlayState::NoDevice);
            QVERIFY(!AnyButtonUsable(bar));
            QCOMPARE(bar.FileName(), name);
        }

        bar.SetFileName(tone_);
        bar.Open();
        QCOMPARE(bar.State(), PlayState::Stopped);
    }

    void failureSaysWhatIsWrongWithTheChosenFile_data()
    {
        QTest::addColumn<MakeFixture>("make");
        QTest::addColumn<QString>("expected");  // %1: the chosen file, %2: its folder

        const auto playlist = [](const QByteArray& entry) {
            return MakeFixture([entry](const QDir& in) {
                return WriteFile(in.filePath("list.m3u8"),
                                 "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + entry + "\n#EXT-X-ENDLIST\n");
            });
        };
        QTest::newRow("symbolic link loop") << MakeFixture([](const QDir& in) {
            if (!QFile::link(in.filePath("b.wav"), in.filePath("a.wav")) || !QFile::link(in.filePath("a.wav"), in.filePath("b.wav")))
                qFatal("cannot make the links");
            return in.filePath("a.wav");
        }) << "\"%1\" cannot be opened: its name leads round a loop of symbolic links.";
        // A master playlist whose one variant is the master itself: read from
        // the disk, and not a playlist of media. No network takes part.
        QTest::newRow("playlist naming itself") << MakeFixture([](const QDir& in) {
            return WriteFile(in.filePath("master.m3u8"), "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\nmaster.m3u8\n");
        }) << "\"%1\" cannot be played: a playlist or stream that it names could not be read, or is not valid.";
        QTest::newRow("playlist naming a pipe") << MakeFixture([](const QDir& in) {
            if (mkfifo(QFile::encodeName(in.filePath("pipe.ogg")).constData(), 0600) != 0)
                qFatal("mkfifo failed");
            return WriteFile(in.filePath("list.m3u8"),
                             "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\npipe.ogg\n#EXT-X-ENDLIST\n");
        }) << "\"%1\" names \"%2/pipe.ogg\", which is not a regular file.";
        QTest::newRow("playlist naming a device") << playlist("/dev/zero")
                                                  << "\"%1\" names \"/dev/zero\", which is not a regular file.";
        QTest::newRow("playlist naming a missing file")
            << playlist("missing.ts") << "\"%1\" names \"%2/missing.ts\", which was not found.";
    }

    // The box names the file the user chose, and what it says is true.
    void failureSaysWhatIsWrongWithTheChosenFile()
    {
        QFETCH(MakeFixture, make);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString name = make(QDir(folder.path()));
        TMediaPlayer bar;
        bar.SetFileName(name);
        QCOMPARE(OpenFailure(bar), expected.arg(name, folder.path()));
    }

    void playlistNamingAPipeIsRefused_data()
    {
        QTest::addColumn<QString>("entry");  // what the playlist names, in the folder of the pipe
        QTest::newRow("the pipe") << "pipe.ogg";
        QTest::newRow("a link to the pipe") << "link.ogg";
    }

    // A playlist is a regular file and names a pipe that nobody writes. The
    // engine's file source refuses the pipe as it refuses one given by name,
    // so nothing waits in the pipe; timers go on throughout; the next file
    // plays; and thirty such opens leave no more threads and descriptors
    // behind than the first.
    void playlistNamingAPipeIsRefused()
    {
        QFETCH(QString, entry);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString pipe = folder.filePath("pipe.ogg");
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QFile::link(pipe, folder.filePath("link.ogg")));
        const QString playlist = WriteFile(folder.filePath("list.m3u8"),
            "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n"
                + QUrl::fromLocalFile(folder.filePath(entry)).toEncoded() + "\n#EXT-X-ENDLIST\n");
        const PipeRescue rescue(pipe, std::chrono::seconds(40));

        TMediaPlayer bar;
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticks;
        connect(&ticks, &QTimer::timeout, this, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        ticks.start(10);
        sinceTick.start();
        bar.SetFileName(playlist);
        const QString failure = OpenFailure(bar);
        longestGap = std::max(longestGap, sinceTick.elapsed());
        ticks.stop();

        QVERIFY2(failure.contains("is not a regular file"), qPrintable(failure));
        QVERIFY2(longestGap < 3000, qPrintable(QString("timers stood still for %1 ms").arg(longestGap)));
        QCOMPARE(bar.State(), PlayState::NoDevice);
        QVERIFY(!AnyButtonUsable(bar));
        QVERIFY2(!ReleaseReader(pipe), "a reader waits in the pipe");

        const auto count = [](const char* entries) {
            return QDir(entries).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
        };
        const qsizetype threadsAfterOne = count("/proc/self/task");
        const qsizetype descriptorsAfterOne = count("/proc/self/fd");
        for (int open = 2; open <= 30; ++open)
            QVERIFY(OpenFailure(bar).contains("is not a regular file"));
        QTRY_VERIFY2(count("/proc/self/task") <= threadsAfterOne + 2 && count("/proc/self/fd") <= descriptorsAfterOne + 2,
                     qPrintable(QString("threads %1 -> %2, descriptors %3 -> %4")
                                    .arg(threadsAfterOne).arg(count("/proc/self/task"))
                                    .arg(descriptorsAfterOne).arg(count("/proc/self/fd"))));
        QVERIFY(!ReleaseReader(pipe));

        bar.SetFileName(tone_);
        bar.Open();
        bar.Play();
        QCOMPARE(bar.State(), PlayState::Playing);
        QTRY_VERIFY(bar.Position() > 0);
    }
};

QTEST_MAIN(OpenFileTest)
#include "OpenFileTest.moc"
