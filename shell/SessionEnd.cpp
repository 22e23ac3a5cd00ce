#include "shell/SessionEnd.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <glib-unix.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Where the loop is not GLib's: the write end is all the signal handler
// touches; it writes one byte, and the event loop, watching the read end,
// does the rest.
int signalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

SessionEnd::SessionEnd(QWidget& mainWindow) : mainWindow_(mainWindow)
{
    sigaction(SIGTERM, nullptr, &formerTerm_);
    sigaction(SIGINT, nullptr, &formerInt_);
    sigaction(SIGHUP, nullptr, &formerHup_);
    const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (loop && loop->inherits("QEventDispatcherGlib"))
        CatchOnGlib();
    else
        CatchThroughSocket();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

SessionEnd::~SessionEnd()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (unsigned int source : glibSources_) {
        if (source != 0)
            g_source_remove(source);
    }
    if (notifier_) {
        delete notifier_;
        for (int& end : signalPipe) {
            close(end);
            end = -1;
        }
    }
    RestoreFormerHandling();
}

// GLib takes the signal in a handler of its own and wakes the loop to run the
// source: no descriptor of ours is polled while the program idles.
void SessionEnd::CatchOnGlib()
{
    const auto onSignal = [](gpointer self) -> gboolean {
        static_cast<SessionEnd*>(self)->End();
        return G_SOURCE_CONTINUE;
    };
    glibSources_[0] = g_unix_signal_add(SIGTERM, onSignal, this);
    glibSources_[1] = g_unix_signal_add(SIGINT, onSignal, this);
    if (formerHup_.sa_handler != SIG_IGN)
        glibSources_[2] = g_unix_signal_add(SIGHUP, onSignal, this);
}

void SessionEnd::CatchThroughSocket()
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        End();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    if (formerHup_.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
}

// GLib, once its last source for a signal goes, leaves the signal at its
// default; the handling from before comes back either way.
void SessionEnd::RestoreFormerHandling()
{
    sigaction(SIGTERM, &formerTerm_, nullptr);
    sigaction(SIGINT, &formerInt_, nullptr);
    sigaction(SIGHUP, &formerHup_, nullptr);
}

// Closes the window as its close box does and ends every event loop that
// runs, the main one and any modal one inside it.
void SessionEnd::End()
{
    mainWindow_.close();
    QCoreApplication::exit(0);
}

bool SessionEnd::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7f;
    if (type == XCB_DESTROY_NOTIFY) {
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroyedWindow_ == 0 && destroyed->window == mainWindow_.internalWinId()) {
            destroyedWindow_ = destroyed->window;
            End();
        }
        return false;
    }
    // Closing and freeing a window that is gone makes the X server answer
    // with errors about it: they are expected, and said nowhere.
    if (type == 0 && destroyedWindow_ != 0) {
        const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
        return error->resource_id == destroyedWindow_;
    }
    return false;
}
