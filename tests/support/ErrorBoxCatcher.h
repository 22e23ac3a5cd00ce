#pragma once
// Watches for the application's error box while a test acts, records what it
// showed and presses its OK button, so the action returns. A test that needs
// the box open for a while passes `whileOpen`, run before OK is pressed.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

struct ShownErrorBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
    Qt::TextFormat textFormat = Qt::AutoText;
};

class ErrorBoxCatcher : public QObject {
public:
    explicit ErrorBoxCatcher(std::function<void()> whileOpen = {}) : whileOpen_(std::move(whileOpen))
    {
        poll_.setInterval(5);
        connect(&poll_, &QTimer::timeout, this, &ErrorBoxCatcher::Check);
        poll_.start();
    }

    const std::vector<ShownErrorBox>& Boxes() const { return boxes_; }

private:
    void Check()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (busy_)
            return;
        busy_ = true;
        boxes_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                          box->windowModality(), box->textFormat()});
        if (whileOpen_)
            whileOpen_();
        box->button(QMessageBox::Ok)->click();
        busy_ = false;
    }

    std::function<void()> whileOpen_;
    bool busy_ = false;
    QTimer poll_;
    std::vector<ShownErrorBox> boxes_;
};
