#pragma once
// A top-level window laid out at fixed positions, as a form resource
// describes it. After the form's widgets are built, Loaded() applies what a
// Qt Designer form cannot hold by itself (font heights in pixels, font and
// background colours, stored as dynamic properties "fontHeight", "fontColor"
// and "color") and measures the extent of the controls. The window then:
// - is first shown at its stored outer bounds (dynamic property
//   "outerBounds", frame included), as far as the window system allows
//   (shell/OuterBounds.h);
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
#include <QSize>
#include <QWidget>

#include <memory>

class OuterBounds;
class QScrollBar;

class TForm : public QWidget {
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // The first show waits, where it must, until the window can be mapped at
    // its stored outer bounds.
    void setVisible(bool visible) override;

    // The extent the controls need: the right and bottom edges of the
    // furthest visible controls.
    QSize ContentExtent() const { return contentExtent_; }

signals:
    void LocaleChanged();

protected:
    // Called by the derived form once its widgets exist.
    void Loaded();

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyStoredLook();
    void UpdateScrollBars();
    void ScrollControlsTo(QPoint offset);

    QScrollBar* horizontal_;
    QScrollBar* vertical_;
    QSize contentExtent_;
    QPoint scrollOffset_;
    std::unique_ptr<OuterBounds> placement_;  // from the first show on
};
