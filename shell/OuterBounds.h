#pragma once
// Shows a top-level window for the first time with its outer bounds (frame
// and caption included) at stored ones, so that the window is mapped once,
// already in place, and does not move or change size after:
// - under an X11 window manager that tells the extents of its frame before
//   mapping (_NET_REQUEST_FRAME_EXTENTS), the show waits for the answer, a
//   PropertyNotify of _NET_FRAME_EXTENTS on the window, and the client area
//   is sized so that the frame lands on the bounds; a manager that does not
//   answer within a bounded wait, or does not take the request, gets the
//   window at once, and its size is put right when its frame is announced;
// - without a window manager nothing is waited for: there is no frame, and
//   the client area has the bounds;
// - offscreen and on Wayland the frame is Qt's own, known once the window
//   exists or is shown, before it is drawn; a Wayland client cannot place
//   itself, so there the window keeps the size only.
// The position is the frame's (NorthWest gravity), so the manager puts the
// frame's corner where the bounds say; sizes are worked out in the screen's
// own pixels, so at any scale the frame is as near to the bounds as whole
// device-independent pixels of the client area allow.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class QWindow;
class X11FrameWatch;

class OuterBounds : public QObject {
    Q_OBJECT

public:
    // `bounds` are device-independent pixels, as the layout stores them.
    OuterBounds(QWidget& window, QRect bounds);
    ~OuterBounds() override;

    // Shows the window by calling `show`, now or once the frame is known.
    void Show(std::function<void()> show);

    // Whether a show is waiting for the window manager's answer.
    bool Pending() const { return static_cast<bool>(show_); }

    // Drops a show that is still waiting (the window was hidden meanwhile).
    void Cancel();

    // The client size whose frame, with these extents in device pixels, comes
    // nearest to `outer` at `ratio` device pixels per device-independent one,
    // as the window manager keeps it.
    static QSize ClientSizeFor(QSize outer, QMargins deviceExtents, qreal ratio);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowOnX11();
    void FrameAnnounced();
    void GiveUpWaiting();
    void SizeFor(QMargins deviceExtents);
    void ShowNow();
    void StopWatching();

    QWidget& window_;
    const QRect bounds_;
    std::function<void()> show_;
    std::unique_ptr<X11FrameWatch> frame_;
    QTimer answerWait_;
    std::optional<QMargins> sizedFor_;  // the frame's extents the window was sized for
};
