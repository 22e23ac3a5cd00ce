#pragma once
// A top-level window laid out at fixed positions, as a form resource
// describes it. After the form's widgets are built, Loaded() applies what a
// Qt Designer form cannot hold by itself (font heights in pixels, font and
// background colours, stored as dynamic properties "fontHeight", "fontColor"
// and "color") and measures the extent of the controls. The window then:
// - takes its stored outer bounds (dynamic property "outerBounds", frame
//   included) when first shown, as far as the window system allows, and
//   again once a window manager has framed it and the frame's extents are
//   known (on Wayland a client cannot place itself: there it keeps the size);
// - scrolls its controls when the client area is smaller than their extent,
//   with everything anchored top-left, so enlarging it moves nothing;
// - keeps its controls left to right whatever the application's default
//   layout direction;
// - gives the program's controls the accessible interfaces of
//   shell/AccessibleControls.h;
// - passes on Qt's report that the user's locale settings changed, for
//   whatever in the form reads them.

#include <QPoint>
#include <QRect>
#include <QElapsedTimer>
#include <QMargins>
#include <QSize>
#include <QTimer>
#include <QWidget>

class QScrollBar;

class TForm : public QWidget {
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr);

    // The extent the controls need: the right and bottom edges of the
    // furthest visible controls.
    QSize ContentExtent() const { return contentExtent_; }

signals:
    void LocaleChanged();

protected:
    // Called by the derived form once its widgets exist.
    void Loaded();

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyStoredLook();
    void PlaceAtStoredBounds();
    void PlaceOnceFramed();
    QRect StoredClientArea() const;
    void UpdateScrollBars();
    void ScrollControlsTo(QPoint offset);

    QScrollBar* horizontal_;
    QScrollBar* vertical_;
    QSize contentExtent_;
    QPoint scrollOffset_;
    bool placed_ = false;
    QMargins placedFrame_;     // the frame's extents the window was last placed with
    QTimer frameWatch_;        // polls for the frame's extents while they may still come
    QElapsedTimer shownFor_;
    QElapsedTimer frameSettled_;  // since the window was last placed for a new frame
};
