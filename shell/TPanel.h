#pragma once
// A panel: a frame whose bevel is drawn as filled bands of whole
// device-independent pixels, so that each edge covers at least one device
// pixel at any scale. (A 1-pixel line stroked along the bottom or right edge
// falls outside the panel at fractional scales such as 1.25.) A lowered bevel
// has the shadow on its top and left edges and the highlight on its bottom
// and right ones; a raised bevel the other way round.

#include <QFrame>

class TPanel : public QFrame {
    Q_OBJECT

public:
    explicit TPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
