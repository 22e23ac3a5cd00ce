#pragma once
// One button of the transport bar: a tool button that never takes the focus
// itself and draws a focus frame while the bar has put its highlight on it.

#include <QToolButton>

class TransportButton : public QToolButton {
    Q_OBJECT

public:
    explicit TransportButton(QWidget* parent = nullptr);

    bool IsHighlighted() const { return highlighted_; }
    void SetHighlighted(bool highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool highlighted_ = false;
};
