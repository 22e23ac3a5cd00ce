#pragma once
// A panel: a frame whose bevel is drawn as filled bands of whole
// device-independent pixels, so that each edge covers at least one device
// pixel at any scale. (A 1-pixel line stroked along the bottom or right edge
// falls outside the panel at fractional scales such as 1.25.) A lowered bevel
// has the shadow on its top and left edges and the highlight on its bottom
// and right ones; a raised bevel the other way round.
//
// A panel that shows one piece of information in several captions (the
// clock's hour, minute, second) can give screen readers that information as
// one text: it is asked for only when one reads it.

#include <QFrame>
#include <QString>

#include <functional>

class TPanel : public QFrame {
    Q_OBJECT

public:
    explicit TPanel(QWidget* parent = nullptr);

    void SetAccessibleText(std::function<QString()> text) { accessibleText_ = std::move(text); }
    const std::function<QString()>& AccessibleText() const { return accessibleText_; }
    // Tells a listening screen reader that the text has changed; costs nothing
    // while none listens.
    void AccessibleTextChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QString()> accessibleText_;
};
