#pragma once
// The ways the program is told from outside to end, each taken as a close of
// the main window: the window closes, the event loop ends (a modal box or
// dialog that is open ends with it), and the program shuts down as after its
// close box, with exit code 0:
// - SIGTERM (what a session manager sends at logout), SIGINT (Ctrl+C in a
//   terminal) and SIGHUP (the terminal it was started from closed); a program
//   started with SIGHUP ignored (nohup) keeps ignoring it;
// - the main window destroyed by another X client (XDestroyWindow, as
//   `xdotool windowclose` does), which leaves nothing to close by hand.
// Active while the object lives; the signals' former handling comes back
// when it goes: in the program, the one its entry set first thing (main.cpp),
// which ends it at once with 0 while it starts and after its window has
// gone. On GLib's event loop (Qt's own on Linux) the signals come as GLib
// sources, which add nothing to what the idle loop polls; on another event
// loop a socket carries them from the handler to the loop.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <csignal>

class QSocketNotifier;
class QWidget;

class SessionEnd : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit SessionEnd(QWidget& mainWindow);
    ~SessionEnd() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void End();
    void CatchOnGlib();
    void CatchThroughSocket();
    void RestoreFormerHandling();

    QWidget& mainWindow_;
    unsigned int glibSources_[3] = {};
    QSocketNotifier* notifier_ = nullptr;
    quintptr destroyedWindow_ = 0;  // the main window's X window, once another client destroyed it
    struct sigaction formerTerm_ {};
    struct sigaction formerInt_ {};
    struct sigaction formerHup_ {};
};
