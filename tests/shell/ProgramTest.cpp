// The program itself on an X server, with or without a window manager,
// watched from outside as a desktop sees it: where its window's frame lies,
// and how it ends when its window is destroyed by another client, when it is
// sent SIGTERM or SIGINT, and when there is no display at all.

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(DESKTRIO_PROGRAM);

// Runs a helper tool to its end and gives its standard output.
QString Run(const QString& tool, const QStringList& arguments, int timeoutMs = 10000)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Starts the program and waits until its window is on the screen; gives the
// X window, or an empty string when none came (within a generous time: a
// busy machine starts it slowly).
QString StartProgram(QProcess& program)
{
    program.start(kProgram, QStringList());
    if (!program.waitForStarted())
        return QString();
    const QStringList search{"search", "--onlyvisible", "--pid", QString::number(program.processId()),
                             "--name", "^Form1$"};
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        const QString found = Run(QStringLiteral("xdotool"), search).split(u'\n', Qt::SkipEmptyParts).value(0);
        if (!found.isEmpty())
            return found;
        QTest::qWait(100);
    }
    return QString();
}

int FieldOf(const QString& text, const QString& name)
{
    const QRegularExpression field(QRegularExpression::escape(name) + QStringLiteral(":\\s*(-?\\d+)"));
    return field.match(text).captured(1).toInt();
}

// The window's outer bounds as the X server has them: the client area, with
// the frame the window manager announces in _NET_FRAME_EXTENTS (none without
// a manager).
QRect OuterBounds(const QString& window)
{
    const QString info = Run(QStringLiteral("xwininfo"), {"-id", window});
    const QRect client(FieldOf(info, "Absolute upper-left X"), FieldOf(info, "Absolute upper-left Y"),
                       FieldOf(info, "Width"), FieldOf(info, "Height"));
    const QString extents = Run(QStringLiteral("xprop"), {"-id", window, "_NET_FRAME_EXTENTS"});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(extents);
    if (!m.hasMatch())
        return client;
    return client.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                           m.captured(4).toInt());
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    // Left, Top, Width and Height are the frame's: once a window manager has
    // framed the window, the frame lies at the stored bounds, and stays.
    void frameLiesAtTheStoredBounds()
    {
        QProcess program;
        const QString window = StartProgram(program);
        QVERIFY(!window.isEmpty());
        const QRect stored(217, 230, 673, 203);
        // On failure, what the X server and the window manager say of it.
        const auto seen = [&window] {
            return Run(QStringLiteral("xwininfo"), {"-id", window}) +
                   Run(QStringLiteral("xprop"), {"-id", window, "_NET_FRAME_EXTENTS", "_NET_WM_STATE",
                                                 "WM_NORMAL_HINTS"});
        };
        // A wait and a check rather than QTRY_VERIFY2_WITH_TIMEOUT, whose
        // expansion in Qt 6.8 narrows its timeout to int where -Wconversion
        // sees it.
        QVERIFY2(QTest::qWaitFor([&] { return OuterBounds(window) == stored; }, 5000), qPrintable(seen()));
        QTest::qWait(500);
        QVERIFY2(OuterBounds(window) == stored, qPrintable(seen()));
    }

    // Another client destroying the window ends the program as a close of
    // the window does: at once, with 0, and without errors about the window
    // that is gone.
    void destroyedWindowEndsTheProgram()
    {
        QProcess program;
        const QString window = StartProgram(program);
        QVERIFY(!window.isEmpty());
        Run(QStringLiteral("xdotool"), {"windowclose", window});
        QVERIFY2(program.waitForFinished(5000), "still running without its window");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(!errors.contains("BadWindow") && !errors.contains("XCB error"), errors.constData());
    }

    // SIGTERM (a session ending) and SIGINT (Ctrl+C) close the window and end
    // the program with 0, as its close box does.
    void terminationSignalsEndTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void terminationSignalsEndTheProgram()
    {
        QFETCH(int, signal);
        QProcess program;
        QVERIFY(!StartProgram(program).isEmpty());
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // With no display to open, one line says what is missing and how to run
    // the program on a virtual display, and the program ends with a failure
    // code (rather than Qt's abort).
    void withoutADisplayOneLineSaysSo_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::newRow("neither DISPLAY nor WAYLAND_DISPLAY") << QStringList();
        QTest::newRow("an X display that is not there") << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:4711"};
        QTest::newRow("a Wayland compositor that is not there")
            << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=desktrio-none"};
    }

    void withoutADisplayOneLineSaysSo()
    {
        QFETCH(QStringList, settings);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (const QString& setting : settings)
            environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(kProgram, QStringList());
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY(program.exitCode() != 0);
        const QStringList lines =
            QString::fromLocal8Bit(program.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.front().contains(QLatin1String("needs a graphical display")), qPrintable(lines.front()));
        QVERIFY2(lines.front().contains(QLatin1String("xvfb-run -a")), qPrintable(lines.front()));
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
