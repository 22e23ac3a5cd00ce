#pragma once
// A push button that clicks on the mouse, on Space and also on Enter or
// Return while it has the focus, as desktop push buttons do elsewhere.

#include <QPushButton>

class TButton : public QPushButton {
    Q_OBJECT

public:
    explicit TButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
