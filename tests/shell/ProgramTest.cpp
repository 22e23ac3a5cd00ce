// The program itself on an X server, with or without a window manager,
// watched from outside as a desktop sees it: where its window is mapped,
// and how it ends when its window is destroyed by another client, when it is
// sent SIGTERM, SIGINT or SIGHUP, and when there is no display at all.

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

const QString kProgram = QStringLiteral(DESKTRIO_PROGRAM);

// Built with AddressSanitizer, the program starts the sanitizers' runtime
// before the first line of its entry runs, which takes 20 to 60 ms here (more
// on a busy machine): a signal sooner finds no line of the program's yet to
// take it. There, signals meant for a moment of the start come this much
// later, still well inside the start, which the sanitizers slow down more.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerStartMs = 150;
#else
constexpr int kSanitizerStartMs = 0;
#endif
// A program built for another CPU runs under qemu-user, which starts itself
// and loads the program's code before its first instruction: tens of
// milliseconds in which a signal finds no program yet to take it, only
// qemu. Signals meant for a moment of the start come this much later there,
// still well inside a start that takes seconds under emulation.
#if defined(DESKTRIO_TESTS_EMULATED)
constexpr int kEmulatedStartMs = 100;
#else
constexpr int kEmulatedStartMs = 0;
#endif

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
    if (program.program().isEmpty())
        program.setProgram(kProgram);
    program.start();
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

// One look at the program's window on the X server: its client area and
// the frame's extents its window manager announces (none without one), in
// device pixels.
struct Sighting {
    int atMs;  // since the window was first seen mapped
    QRect client;
    QMargins extents;

    QRect Outer() const { return client.marginsAdded(extents); }
    bool SamePlace(const Sighting& other) const { return client == other.client && extents == other.extents; }
    QString Text() const
    {
        const QRect outer = Outer();
        return QStringLiteral("%1 ms: outer %2,%3 %4x%5 (extents %6,%7,%8,%9)")
            .arg(atMs)
            .arg(outer.x())
            .arg(outer.y())
            .arg(outer.width())
            .arg(outer.height())
            .arg(extents.left())
            .arg(extents.right())
            .arg(extents.top())
            .arg(extents.bottom());
    }
};

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
Owned<Reply> Own(Reply* reply)
{
    return Owned<Reply>(reply, &std::free);
}

// Starts the program and reads where its window lies every 5 ms from the
// moment the X server first has it mapped, for `forMs`; each place it is
// seen at is listed once, in order. The window is found as a new child of
// the root (every top-level window is created there, before any manager
// takes it into a frame) whose _NET_WM_PID is the program's.
QList<Sighting> WatchFirstShow(QProcess& program, int forMs, quint32* mapped = nullptr)
{
    QList<Sighting> seen;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection))
        return seen;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const auto atom = [connection](const char* name) {
        const auto reply = Own(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, static_cast<quint16>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    const xcb_atom_t extentsAtom = atom("_NET_FRAME_EXTENTS");
    const auto cardinals = [connection](xcb_window_t window, xcb_atom_t property, int count) {
        QList<quint32> values;
        const auto reply = Own(xcb_get_property_reply(
            connection, xcb_get_property(connection, false, window, property, XCB_ATOM_CARDINAL, 0, count), nullptr));
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4 * count) {
            const auto* value = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
            values = QList<quint32>(value, value + count);
        }
        return values;
    };
    xcb_flush(connection);

    program.start();
    if (!program.waitForStarted())
        return seen;
    const quint32 pid = static_cast<quint32>(program.processId());
    QList<xcb_window_t> created;
    xcb_window_t window = XCB_WINDOW_NONE;
    QElapsedTimer sinceMapped;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && (!sinceMapped.isValid() || sinceMapped.elapsed() < forMs)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_CREATE_NOTIFY) {
                const auto* create = reinterpret_cast<const xcb_create_notify_event_t*>(event);
                if (create->parent == root)
                    created << create->window;
            }
            std::free(event);
        }
        if (window == XCB_WINDOW_NONE) {
            for (xcb_window_t candidate : created) {
                const auto attributes = Own(xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, candidate), nullptr));
                if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                    cardinals(candidate, pidAtom, 1) == QList<quint32>{pid}) {
                    window = candidate;
                    sinceMapped.start();
                    break;
                }
            }
        }
        if (window != XCB_WINDOW_NONE) {
            const auto geometry =
                Own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
            const auto position = Own(xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
            if (!geometry || !position)
                break;
            const QList<quint32> extents = cardinals(window, extentsAtom, 4);
            Sighting now{static_cast<int>(sinceMapped.elapsed()),
                         QRect(position->dst_x, position->dst_y, geometry->width, geometry->height),
                         extents.size() == 4 ? QMargins(extents[0], extents[2], extents[1], extents[3]) : QMargins()};
            if (seen.isEmpty() || !seen.back().SamePlace(now))
                seen << now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (mapped)
        *mapped = window;
    return seen;
}

// How near to `wanted` device pixels a frame of `frame` device pixels can
// come at `scale` around a client area of whole device-independent pixels:
// Qt makes n of them round(n * scale) device pixels and, above scale 1, has
// a window manager (one that frames the window) keep the size to steps of
// round(scale) device pixels, which it does by rounding down.
int NearestReachable(int wanted, int frame, qreal scale)
{
    const int step = frame > 0 ? qMax(1, qRound(scale)) : 1;
    int best = wanted;
    for (int n = 1; n <= 2 * wanted; ++n)
        best = qMin(best, std::abs(qRound(n * scale) / step * step + frame - wanted));
    return best;
}

// What the layout stores, as the X server shows the program's window: its
// caption, its icon, where it lies and its picture (less the clock panel,
// whose readout moves on).
struct Look {
    QString caption;
    QString icon;
    QRect outer;
    QByteArray picture;
};

Look LookOf(const QStringList& arguments)
{
    Look look;
    QProcess program;
    program.setProgram(kProgram);
    program.setArguments(arguments);
    quint32 window = 0;
    const QList<Sighting> seen = WatchFirstShow(program, 800, &window);
    if (seen.isEmpty())
        return look;
    const QString id = QString::number(window);
    look.outer = seen.back().Outer();
    look.caption = Run(QStringLiteral("xprop"), {"-id", id, "WM_NAME", "_NET_WM_NAME"});
    look.icon = Run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_ICON"});
    QProcess grab;
    grab.start(QStringLiteral("import"), {"-window", id, "-depth", "8", "rgb:-"});
    if (grab.waitForFinished(10000)) {
        look.picture = grab.readAllStandardOutput();
        const QRect client = seen.back().client;
        const QRect panel(7, 7, 254, 78);  // Panel2, at scale 1
        if (look.picture.size() == client.width() * client.height() * 3) {
            for (int y = panel.top(); y <= panel.bottom(); ++y)
                std::memset(look.picture.data() + (y * client.width() + panel.left()) * 3, 0, panel.width() * 3);
        }
    }
    program.terminate();
    program.waitForFinished(5000);
    return look;
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    // Left, Top, Width and Height are the frame's. The window is mapped once,
    // at its place: from the moment the X server first has it mapped, with or
    // without a window manager, it is never seen anywhere else, and its frame
    // lies at the stored bounds at the scale the program runs at
    // (QT_SCALE_FACTOR), to the device pixel where the scale and the frame
    // allow it (a client area is whole device-independent pixels).
    void windowIsMappedOnceAtTheStoredBounds()
    {
        QProcess program;
        program.setProgram(kProgram);
        const QList<Sighting> seen = WatchFirstShow(program, 1500);
        QStringList places;
        for (const Sighting& sighting : seen)
            places << sighting.Text();
        const QString report = places.join(QStringLiteral("; "));
        QVERIFY2(!seen.isEmpty(), "the window was never mapped");
        QVERIFY2(seen.size() == 1, qPrintable(QStringLiteral("seen at more than one place: ") + report));

        const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                : 1.0;
        const QRect stored(217, 230, 673, 203);
        const QRect outer = seen.front().Outer();
        const QMargins frame = seen.front().extents;
        qInfo("scale %g: %s", scale, qPrintable(report));
        QCOMPARE(outer.topLeft(), QPoint(qRound(stored.x() * scale), qRound(stored.y() * scale)));
        const int width = qRound(stored.width() * scale);
        const int height = qRound(stored.height() * scale);
        QCOMPARE(std::abs(outer.width() - width), NearestReachable(width, frame.left() + frame.right(), scale));
        QCOMPARE(std::abs(outer.height() - height), NearestReachable(height, frame.top() + frame.bottom(), scale));
        program.terminate();
        QVERIFY(program.waitForFinished(5000));
    }

    // The program takes no arguments, and none of Qt's own options changes
    // what the layout stores: the caption, the icon, the bounds, the
    // direction, the style and the fonts (the picture) stay those of a start
    // without arguments. -display, which only says where to run, is kept.
    void qtOptionsChangeNothingOfTheLayout_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("-qwindowtitle") << QStringList{"-qwindowtitle", "Hello"};
        QTest::newRow("--qwindowtitle") << QStringList{"--qwindowtitle", "Hello"};
        QTest::newRow("-title") << QStringList{"-title", "Hello"};
        QTest::newRow("-qwindowgeometry") << QStringList{"-qwindowgeometry", "300x100+10+20"};
        QTest::newRow("-geometry") << QStringList{"-geometry", "300x100+10+20"};
        QTest::newRow("-qwindowicon") << QStringList{"-qwindowicon", QStringLiteral(DESKTRIO_OTHER_ICON)};
        QTest::newRow("-icon") << QStringList{"-icon", QStringLiteral(DESKTRIO_OTHER_ICON)};
        QTest::newRow("-style") << QStringList{"-style", "windows"};
        QTest::newRow("-style=") << QStringList{"-style=windows"};
        QTest::newRow("-stylesheet") << QStringList{"-stylesheet", QStringLiteral(DESKTRIO_OTHER_STYLESHEET)};
        QTest::newRow("-reverse") << QStringList{"-reverse"};
        QTest::newRow("-font") << QStringList{"-font", "Courier"};
        QTest::newRow("all at once") << QStringList{"-reverse", "-style", "windows", "-qwindowtitle", "Hello",
                                                    "-qwindowgeometry", "300x100+10+20"};
        QTest::newRow("-display kept") << QStringList{"-display", qEnvironmentVariable("DISPLAY")};
    }

    void qtOptionsChangeNothingOfTheLayout()
    {
        QFETCH(QStringList, arguments);
        static const Look plain = LookOf({});
        QVERIFY(!plain.picture.isEmpty());
        QVERIFY(plain.caption.contains(QLatin1String("\"Form1\"")));
        const Look look = LookOf(arguments);
        QCOMPARE(look.caption, plain.caption);
        QCOMPARE(look.icon, plain.icon);
        QCOMPARE(look.outer, plain.outer);
        QVERIFY2(look.picture == plain.picture, "the window looks otherwise");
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

    // SIGTERM (a session ending), SIGINT (Ctrl+C) and SIGHUP (the terminal
    // closing) close the window and end the program with 0, as its close box
    // does: on Qt's usual event loop, which runs on GLib, and on Qt's own
    // (QT_NO_GLIB), where the signals take another way to the loop.
    void terminationSignalsEndTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("glib");
        for (const bool glib : {true, false}) {
            const char* loop = glib ? "GLib loop" : "Qt's own loop";
            QTest::addRow("SIGTERM, %s", loop) << SIGTERM << glib;
            QTest::addRow("SIGINT, %s", loop) << SIGINT << glib;
            QTest::addRow("SIGHUP, %s", loop) << SIGHUP << glib;
        }
    }

    void terminationSignalsEndTheProgram()
    {
        QFETCH(int, signal);
        QFETCH(bool, glib);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!glib)
            environment.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        QVERIFY(!StartProgram(program).isEmpty());
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // While the program starts, before it has a window to close, the same
    // signals end it at once with 0, as when a session ends right after it
    // started the program: 20 and 100 ms after the launch, well before its
    // window shows.
    void terminationSignalsWhileStartingEndTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("afterMs");
        QTest::newRow("SIGTERM 20 ms after launch") << SIGTERM << 20;
        QTest::newRow("SIGTERM 100 ms after launch") << SIGTERM << 100;
        QTest::newRow("SIGINT 20 ms after launch") << SIGINT << 20;
        QTest::newRow("SIGHUP 20 ms after launch") << SIGHUP << 20;
    }

    void terminationSignalsWhileStartingEndTheProgram()
    {
        QFETCH(int, signal);
        QFETCH(int, afterMs);
        QProcess program;
        program.start(kProgram, QStringList());
        QVERIFY(program.waitForStarted());
        // The signal's moment is the point of the test: no condition to wait for.
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs + kSanitizerStartMs + kEmulatedStartMs));
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // Started with SIGHUP ignored (nohup), the program outlives its terminal:
    // the hangup leaves the window open, and SIGTERM still ends it with 0.
    void hangupIgnoredWhenStartedSo()
    {
        QProcess program;
        program.setProgram(QStringLiteral("nohup"));
        program.setArguments({kProgram});
        const QString window = StartProgram(program);
        QVERIFY(!window.isEmpty());
        const pid_t pid = static_cast<pid_t>(program.processId());
        QCOMPARE(::kill(pid, SIGHUP), 0);
        // The window still answers after the program has had time to act on it.
        QVERIFY(!program.waitForFinished(1000));
        QVERIFY(!Run(QStringLiteral("xdotool"), {"getwindowname", window}).isEmpty());
        QCOMPARE(::kill(pid, SIGTERM), 0);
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
