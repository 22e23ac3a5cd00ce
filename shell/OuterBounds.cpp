#include "shell/OuterBounds.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// How long a show waits for a window manager that has said it tells its
// frame's extents on request: a running manager answers within
// milliseconds, even on a busy machine.
constexpr int kAnswerWaitMs = 1000;

template <class Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

}  // namespace

// What the X server and the window manager say of one window's frame. Every
// call to the server is a round trip made on the GUI thread; the server's
// events reach it through the application's native event filters.
class X11FrameWatch : public QAbstractNativeEventFilter {
public:
    // Null when the application does not run on X11.
    static std::unique_ptr<X11FrameWatch> For(QWindow& window, QObject& context, std::function<void()> announced)
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return nullptr;
        return std::unique_ptr<X11FrameWatch>(
            new X11FrameWatch(x11->connection(), static_cast<xcb_window_t>(window.winId()), context, std::move(announced)));
    }

    ~X11FrameWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // Whether a window manager runs (EWMH: the root names a check window
    // that names itself).
    bool ManagerRuns() const { return managerRuns_; }

    // Whether it sets the frame's extents on an unmapped window when asked.
    bool ManagerAnswersRequests() const { return answersRequests_; }

    // Asks the manager for the extents the window's frame will have.
    void Request() const
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window_;
        message.type = requestExtents_;
        xcb_send_event(connection_, false, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    // The extents the window's frame has, in device pixels, once the manager
    // has set them.
    std::optional<QMargins> Extents() const
    {
        const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, false, window_, frameExtents_, XCB_ATOM_CARDINAL, 0, 4),
            nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
            return std::nullopt;
        // left, right, top, bottom
        const auto* value = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]), static_cast<int>(value[1]),
                        static_cast<int>(value[3]));
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            // Acted on after the filter has returned: what it does may end
            // the watch.
            if (change->window == window_ && change->atom == frameExtents_)
                QMetaObject::invokeMethod(&context_, announced_, Qt::QueuedConnection);
        }
        return false;
    }

private:
    X11FrameWatch(xcb_connection_t* connection, xcb_window_t window, QObject& context, std::function<void()> announced)
        : connection_(connection), window_(window), context_(context), announced_(std::move(announced))
    {
        static const char* const names[] = {"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_SUPPORTED",
                                            "_NET_SUPPORTING_WM_CHECK"};
        xcb_intern_atom_cookie_t cookies[4];
        for (int i = 0; i < 4; ++i)
            cookies[i] = xcb_intern_atom(connection_, false, static_cast<quint16>(std::strlen(names[i])), names[i]);
        const xcb_query_tree_cookie_t tree = xcb_query_tree(connection_, window_);
        xcb_atom_t atoms[4] = {};
        for (int i = 0; i < 4; ++i) {
            const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
            atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        frameExtents_ = atoms[0];
        requestExtents_ = atoms[1];
        const ReplyPtr<xcb_query_tree_reply_t> treeReply(xcb_query_tree_reply(connection_, tree, nullptr));
        root_ = treeReply ? treeReply->root : xcb_window_t{XCB_WINDOW_NONE};

        const xcb_window_t check = WindowProperty(root_, atoms[3]);
        managerRuns_ = check != XCB_WINDOW_NONE && WindowProperty(check, atoms[3]) == check;
        if (managerRuns_) {
            const ReplyPtr<xcb_get_property_reply_t> supported(xcb_get_property_reply(
                connection_, xcb_get_property(connection_, false, root_, atoms[2], XCB_ATOM_ATOM, 0, 1024), nullptr));
            if (supported && supported->format == 32) {
                const auto* begin = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
                const auto* end = begin + xcb_get_property_value_length(supported.get()) / 4;
                answersRequests_ = std::find(begin, end, requestExtents_) != end;
            }
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    xcb_window_t WindowProperty(xcb_window_t window, xcb_atom_t property) const
    {
        if (window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
            return XCB_WINDOW_NONE;
        const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, false, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
            return XCB_WINDOW_NONE;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t frameExtents_ = XCB_ATOM_NONE;
    xcb_atom_t requestExtents_ = XCB_ATOM_NONE;
    bool managerRuns_ = false;
    bool answersRequests_ = false;
    QObject& context_;
    std::function<void()> announced_;
};

OuterBounds::OuterBounds(QWidget& window, QRect bounds) : window_(window), bounds_(bounds)
{
    answerWait_.setSingleShot(true);
    answerWait_.setInterval(kAnswerWaitMs);
    connect(&answerWait_, &QTimer::timeout, this, &OuterBounds::GiveUpWaiting);
}

OuterBounds::~OuterBounds()
{
    if (QWindow* handle = window_.windowHandle())
        handle->removeEventFilter(this);
}

QSize OuterBounds::ClientSizeFor(QSize outer, QMargins deviceExtents, qreal ratio)
{
    // Qt makes a client area of n device-independent pixels round(n * ratio)
    // device pixels, and at a scale above 1 tells the window manager to keep
    // it to steps of round(ratio) device pixels, which the manager does by
    // rounding down. Of the sizes that leaves, take the nearest; of two as
    // near, the one the manager keeps as it is.
    const int step = qMax(1, qRound(ratio));
    const auto nearest = [ratio, step](int outerPixels, int framePixels) {
        const int wanted = qRound(outerPixels * ratio) - framePixels;
        const auto distance = [ratio, step, wanted](int n) {
            const int pixels = qRound(n * ratio);
            return std::pair(std::abs(pixels / step * step - wanted), std::abs(pixels - wanted));
        };
        const int guess = qMax(1, qRound(wanted / ratio));
        int best = guess;
        for (int n = qMax(1, guess - 2); n <= guess + 2; ++n) {
            if (distance(n) < distance(best))
                best = n;
        }
        return best;
    };
    return QSize(nearest(outer.width(), deviceExtents.left() + deviceExtents.right()),
                 nearest(outer.height(), deviceExtents.top() + deviceExtents.bottom()));
}

void OuterBounds::Show(std::function<void()> show)
{
    show_ = std::move(show);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        ShowOnX11();
    } else {
        // Elsewhere the frame is the toolkit's own: known once the window
        // exists (offscreen) or once it is shown, before its first picture
        // is committed (Qt's decorations on Wayland, where a client cannot
        // place itself and only the size is kept).
        const bool placeable = !platform.startsWith(QLatin1String("wayland"));
        const auto fit = [this, placeable] {
            const QMargins frame = window_.windowHandle() ? window_.windowHandle()->frameMargins() : QMargins();
            if (placeable)
                window_.setGeometry(bounds_.marginsRemoved(frame));
            else
                window_.resize(bounds_.size().shrunkBy(frame));
        };
        window_.winId();
        fit();
        ShowNow();
        fit();
    }
}

void OuterBounds::ShowOnX11()
{
    window_.resize(bounds_.size());
    window_.winId();
    QWindow* handle = window_.windowHandle();
    // The position is set as the frame's just before the window is mapped,
    // after the widget has handed its own geometry to the window.
    handle->installEventFilter(this);
    frame_ = X11FrameWatch::For(*handle, *this, [this] { FrameAnnounced(); });
    if (!frame_ || !frame_->ManagerRuns()) {
        StopWatching();
        ShowNow();
        return;
    }
    if (frame_->ManagerAnswersRequests()) {
        frame_->Request();
        answerWait_.start();
        return;
    }
    // A manager that tells its frame only once it has made it: the window
    // goes up now, and is sized when the frame is announced.
    ShowNow();
}

void OuterBounds::FrameAnnounced()
{
    if (!frame_)
        return;
    const std::optional<QMargins> extents = frame_->Extents();
    if (!extents)
        return;
    answerWait_.stop();
    if (show_) {
        // The answer to the request: the window goes up sized for it. The
        // manager announces the frame once more when it has made it.
        SizeFor(*extents);
        ShowNow();
        return;
    }
    // The frame as made, after the window went up: if it differs from the
    // one the window was sized for (or none was known), the frame's corner
    // is in place (NorthWest gravity) and the size is put right. From here
    // on the window is the user's to move and size.
    if (extents != sizedFor_) {
        SizeFor(*extents);
        window_.windowHandle()->setFramePosition(bounds_.topLeft());
    }
    StopWatching();
}

void OuterBounds::GiveUpWaiting()
{
    if (!show_)
        return;
    // The answer may have come while the GUI thread was held up.
    if (frame_) {
        if (const std::optional<QMargins> extents = frame_->Extents())
            SizeFor(*extents);
    }
    ShowNow();
}

void OuterBounds::SizeFor(QMargins deviceExtents)
{
    sizedFor_ = deviceExtents;
    window_.resize(ClientSizeFor(bounds_.size(), deviceExtents, window_.windowHandle()->devicePixelRatio()));
}

void OuterBounds::ShowNow()
{
    if (std::function<void()> show = std::exchange(show_, nullptr))
        show();
}

void OuterBounds::Cancel()
{
    show_ = nullptr;
    answerWait_.stop();
}

void OuterBounds::StopWatching()
{
    frame_.reset();
}

bool OuterBounds::eventFilter(QObject* watched, QEvent* event)
{
    // Sent to the window after the widget has set its geometry and before
    // the window is mapped: the position becomes the frame's, and the window
    // manager is told so (NorthWest gravity).
    if (event->type() == QEvent::Show && watched == window_.windowHandle()) {
        window_.windowHandle()->setFramePosition(bounds_.topLeft());
        watched->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
}
