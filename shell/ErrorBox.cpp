#include "shell/ErrorBox.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// A label for a plain text that wraps between words where it can, and
// anywhere in a word wider than the line: a file name hundreds of
// characters long, which a word-wrapped QLabel would cut at its right edge.
class WrapAnywhereLabel final : public QLabel {
public:
    WrapAnywhereLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        return LaidOut(width - margins.left() - margins.right()).height() + margins.top() + margins.bottom();
    }
    // As narrow as one character, as wide as the text in one line.
    QSize minimumSizeHint() const override
    {
        const QMargins margins = contentsMargins();
        return QSize(fontMetrics().maxWidth(), fontMetrics().height()).grownBy(margins);
    }
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        return LaidOut(QWIDGETSIZE_MAX).grownBy(margins);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect room = contentsRect();
        Layout layout(text(), font(), room.width());
        layout.text.draw(&painter, room.topLeft());
    }

private:
    // The text laid out in lines of at most width pixels.
    struct Layout {
        QTextLayout text;
        QSize size;

        Layout(const QString& plain, const QFont& font, int width)
            : text(QString(plain).replace(u'\n', QChar::LineSeparator), font)
        {
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            text.setTextOption(option);
            text.beginLayout();
            qreal height = 0;
            qreal widest = 0;
            for (QTextLine line = text.createLine(); line.isValid(); line = text.createLine()) {
                line.setLineWidth(std::max(width, 1));
                line.setPosition(QPointF(0, height));
                height += line.height();
                widest = std::max(widest, line.naturalTextWidth());
            }
            text.endLayout();
            size = QSize(qCeil(widest), qCeil(height));
        }
    };

    QSize LaidOut(int width) const { return Layout(text(), font(), width).size; }
};

// The standard box, which sizes itself to its message when shown. A message
// with a word wider than the box can be (a file name of hundreds of
// characters) is shown wrapped anywhere in that word. A message too tall for
// the screen (a path thousands of characters long) would push the box, and
// its OK button, off the screen: such a message scrolls in an area of its own
// inside the box, as wide as the box made it, with the text exactly as it
// is.
class ErrorMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (arranged_ || !label || !grid)
            return;
        arranged_ = true;
        FitScreen(*grid, WrapAnywhere(*grid, *label));
    }

    // The standard box sizes itself again whenever its layout changes, by
    // its own label: once that is replaced, the box keeps the size given
    // here.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && wrapped_)
            return QDialog::event(event);
        return QMessageBox::event(event);
    }

private:
    // The label that shows the message from now on: label itself, or one
    // that wraps anywhere in its place when a word of the message is wider
    // than label.
    QLabel& WrapAnywhere(QGridLayout& grid, QLabel& label)
    {
        if (label.minimumSizeHint().width() <= label.width())
            return label;
        // As wide as the standard box made itself, within three quarters of
        // the screen: on a small screen it makes itself as wide as the
        // screen, and the window system's frame would push an edge off it.
        const QRect room = screen() ? screen()->availableGeometry() : geometry();
        const int boxWidth = std::min(width(), room.width() * 3 / 4);
        auto* wrapping = new WrapAnywhereLabel(label.text(), this);
        wrapping->setContentsMargins(label.contentsMargins());
        wrapping->setFont(label.font());
        delete grid.replaceWidget(&label, wrapping);
        label.hide();
        wrapping->show();
        wrapped_ = true;
        setFixedSize(boxWidth, grid.totalHeightForWidth(boxWidth));
        grid.activate();
        // Centred again at its new size.
        const int frame = FrameHeight();
        move(room.left() + (room.width() - boxWidth) / 2,
             room.top() + std::max(0, room.height() - height() - frame) / 2 + frame / 2);
        return *wrapping;
    }

    // The height of the frame the window system adds, which frameGeometry()
    // knows only once the box is on the screen: as much again as the title
    // bar.
    int FrameHeight() const { return 2 * style()->pixelMetric(QStyle::PM_TitleBarHeight); }

    void FitScreen(QGridLayout& grid, QLabel& label)
    {
        const QScreen* screen = this->screen();
        if (!screen)
            return;
        const QRect room = screen->availableGeometry();
        const int frame = FrameHeight();
        const int excess = height() + frame - room.height();
        if (excess <= 0)
            return;
        const QSize text = label.size();
        auto* scroller = new QScrollArea(this);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        delete grid.replaceWidget(&label, scroller);
        scroller->setWidget(&label);
        label.setFixedSize(text);
        const int bar = scroller->verticalScrollBar()->sizeHint().width();
        scroller->setFixedSize(text.width() + bar, text.height() - excess);
        setFixedSize(width() + bar, height() - excess);
        move(room.left() + (room.width() - width()) / 2, room.top() + frame / 2);
    }

    bool arranged_ = false;  // once, at the first show
    bool wrapped_ = false;   // the message shown by a label that wraps anywhere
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
