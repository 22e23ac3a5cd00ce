#include "shell/ErrorBox.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace {

// The standard box, which sizes itself to its message when shown. A message
// too tall for the screen (a path thousands of characters long) would push
// the box, and its OK button, off the screen: such a message scrolls in an
// area of its own inside the box, as wide as the box made it, with the text
// exactly as it is.
class ErrorMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QScreen* screen = this->screen();
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!screen || !label || !grid || findChild<QScrollArea*>())
            return;
        const QRect room = screen->availableGeometry();
        // The frame the window system adds, which frameGeometry() knows only
        // once the box is on the screen: as much again as the title bar.
        const int frame = 2 * style()->pixelMetric(QStyle::PM_TitleBarHeight);
        const int excess = height() + frame - room.height();
        if (excess <= 0)
            return;
        const QSize text = label->size();
        auto* scroller = new QScrollArea(this);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        delete grid->replaceWidget(label, scroller);
        scroller->setWidget(label);
        label->setFixedSize(text);
        const int bar = scroller->verticalScrollBar()->sizeHint().width();
        scroller->setFixedSize(text.width() + bar, text.height() - excess);
        setFixedSize(width() + bar, height() - excess);
        move(room.left() + (room.width() - width()) / 2, room.top() + frame / 2);
    }
};

} // namespace

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text.push_back('.');
    return text;
}

QString TitleFromProgramFile(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

void ShowErrorBox(const QString& caption, std::string_view message)
{
    const std::string text = ErrorBoxText(message);
    ErrorMessageBox box(QMessageBox::Critical, caption,
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
