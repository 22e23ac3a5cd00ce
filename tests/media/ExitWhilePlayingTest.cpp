// The program ended, by a close of its window, while a video plays, as the
// program itself runs (the application object, the window made into it, the
// event loop) in a process of its own on an X display: by the time the window
// and the transport bar in it are gone, and so before the application object
// goes, the video's pipeline is down and its file closed; and the process
// ends with exit code 0, with nothing for the sanitizers to report.

#include "MediaFixtures.h"

#include "mainwindow/Unit1.h"
#include "media/TMediaPlayer.h"
#include "shell/TApplication.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kAsProgram[] = "--as-program";

// The child: the program with path open and playing, its window closed half
// a second into the playing. Prints whether the file was still open when the
// bar went.
int RunAsProgram(int& argc, char** argv, const QString& path)
{
    bool heldWhenTheBarWent = true;
    {
        TApplication Application(argc, argv);
        Application.Initialize();
        Application.CreateForm(Form1);
        TMediaPlayer& bar = *Form1->MediaPlayer1;
        QObject::connect(&bar, &QObject::destroyed, [&heldWhenTheBarWent, path] {
            heldWhenTheBarWent = HoldsOpen(path);
        });
        QTimer::singleShot(0, &bar, [&bar, path] {
            bar.SetFileName(path);
            bar.Open();
            bar.Play();
            QTimer::singleShot(500, Form1, [] { Form1->close(); });
        });
        Application.Run();
    }
    std::printf("held when the bar went: %s\n", heldWhenTheBarWent ? "yes" : "no");
    return 0;
}

} // namespace

class ExitWhilePlayingTest : public QObject {
    Q_OBJECT

private slots:
    void pipelineIsDownBeforeTheApplicationGoes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString video = WriteFile(dir.filePath("video.avi"), MotionJpegAvi({320, 180}, 100, 25));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationFilePath(), {kAsProgram, video});
        QVERIFY(program.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(program.readAllStandardOutput());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(said.contains("held when the bar went: no"), qPrintable(said));
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kAsProgram) == 0) {
        int programArgc = 1;
        return RunAsProgram(programArgc, argv, QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication application(argc, argv);
    ExitWhilePlayingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ExitWhilePlayingTest.moc"
