#include "media/TMediaPlayer.h"

#include "media/EMCIDeviceError.h"
#include "media/MediaDevice.h"
#include "media/TOpenDialog.h"
#include "shell/TApplication.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>
#include <QTransform>

namespace {

struct ButtonFace {
    const char* name;     // accessible name
    const char* toolTip;
    void (TMediaPlayer::*command)();
};

// In the order drawn, that of TMediaPlayer::Button.
constexpr std::array<ButtonFace, TMediaPlayer::kButtonCount> kFaces{{
    {"Play", "Play", &TMediaPlayer::Play},
    {"Stop", "Stop", &TMediaPlayer::Stop},
    {"Next", "Next: go to the end", &TMediaPlayer::Next},
    {"Previous", "Previous: go to the start", &TMediaPlayer::Prev},
    {"Step", "Step: a tenth of the length forward", &TMediaPlayer::Step},
    {"Back", "Back: a tenth of the length backward", &TMediaPlayer::Back},
    {"Eject", "Eject", &TMediaPlayer::Eject},
}};

// How long the bar, as it goes, waits for its pipeline to be taken down: far
// longer than a pipeline takes, short enough not to hold up the end of the
// program when a source hangs.
constexpr std::chrono::seconds kClosingBound{2};

// The size the window gives the bar.
constexpr QSize kBarSize{197, 24};

// The side of a sign, in device-independent pixels.
constexpr int kSignSide = 16;

// The usual transport signs on a 16-pixel square: a triangle to play, a
// square to stop, two triangles with a bar to skip, two without to seek, a
// triangle over a bar to eject. Previous and Back are Next and Step mirrored.
// They are drawn rather than read from image files, so that building the bar
// loads no image format plugin and looks the same under every icon theme.
QPainterPath SignFor(TMediaPlayer::Button button)
{
    using Button = TMediaPlayer::Button;
    QPainterPath path;
    switch (button) {
    case Button::Play:
        path.addPolygon(QPolygonF{{4, 2.5}, {13, 8}, {4, 13.5}});
        break;
    case Button::Stop:
        path.addRect(3.5, 3.5, 9, 9);
        break;
    case Button::Next:
    case Button::Prev:
        path.addPolygon(QPolygonF{{1.5, 3.5}, {7, 8}, {1.5, 12.5}});
        path.addPolygon(QPolygonF{{7, 3.5}, {12.5, 8}, {7, 12.5}});
        path.addRect(12.5, 3.5, 2, 9);
        break;
    case Button::Step:
    case Button::Back:
        path.addPolygon(QPolygonF{{2.5, 3.5}, {8, 8}, {2.5, 12.5}});
        path.addPolygon(QPolygonF{{8, 3.5}, {13.5, 8}, {8, 12.5}});
        break;
    case Button::Eject:
        path.addPolygon(QPolygonF{{2, 10}, {8, 3}, {14, 10}});
        path.addRect(2, 12, 12, 2);
        break;
    }
    if (button == Button::Prev || button == Button::Back)
        path = QTransform(-1, 0, 0, 1, kSignSide, 0).map(path);
    return path;
}

QPixmap DrawSign(const QPainterPath& sign, const QColor& colour, qreal pixelRatio)
{
    QPixmap pixmap(QSize(kSignSide, kSignSide) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(sign);
    return pixmap;
}

// The sign in the button text colour, and greyed for the disabled look.
QIcon IconFor(TMediaPlayer::Button button, const QWidget& widget)
{
    const QPainterPath sign = SignFor(button);
    const QPalette& palette = widget.palette();
    const qreal ratio = widget.devicePixelRatioF();
    QIcon icon(DrawSign(sign, palette.color(QPalette::Active, QPalette::ButtonText), ratio));
    icon.addPixmap(DrawSign(sign, palette.color(QPalette::Disabled, QPalette::ButtonText), ratio), QIcon::Disabled);
    return icon;
}

// A focus frame on rect of widget, as the style draws one, with state added
// to the widget's own: some styles draw it only for a focus that came by
// keyboard.
void DrawFocusFrame(QWidget* widget, const QRect& rect, QStyle::State state)
{
    QStylePainter painter(widget);
    QStyleOptionFocusRect frame;
    frame.initFrom(widget);
    frame.state |= QStyle::State_KeyboardFocusChange | state;
    frame.rect = rect;
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

// A focus frame around the whole bar while the bar has the keyboard focus. It
// lies over the buttons, which fill the bar, and lets the mouse through to
// them; it shows the focus also when no button is usable to carry the
// highlight, as at start-up.
class BarFocusFrame : public QWidget {
public:
    explicit BarFocusFrame(QWidget* bar) : QWidget(bar)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override { DrawFocusFrame(this, rect(), QStyle::State_HasFocus); }
};

} // namespace

// One button of the transport bar: a tool button that never takes the focus
// itself and draws a focus frame while the bar has put its highlight on it.
class TransportButton : public QToolButton {
public:
    explicit TransportButton(QWidget* parent) : QToolButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void SetHighlighted(bool highlighted)
    {
        if (highlighted_ == highlighted)
            return;
        highlighted_ = highlighted;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        if (highlighted_)
            DrawFocusFrame(this, rect().adjusted(2, 2, -2, -2), {});
    }

private:
    bool highlighted_ = false;
};

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Media player"));
    auto* row = new QGridLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int index = 0; index < kButtonCount; ++index) {
        const ButtonFace& face = kFaces[index];
        auto* button = new TransportButton(this);
        button->setIcon(IconFor(static_cast<Button>(index), *this));
        button->setAccessibleName(QString::fromLatin1(face.name));
        button->setToolTip(QString::fromLatin1(face.toolTip));
        // A failing command goes to the error box, as a failing handler of
        // the window does.
        connect(button, &QAbstractButton::clicked, this,
                [this, command = face.command] { TApplication::Guarded([this, command] { (this->*command)(); }); });
        row->addWidget(button, 0, index);
        buttons_[index] = button;
    }
    // Made after the buttons, so drawn over them.
    focusFrame_ = new BarFocusFrame(this);
    row->addWidget(focusFrame_, 0, 0, 1, kButtonCount);
    UpdateButtons();
}

// The device, and with it the video window, goes before the buttons. The
// bar goes with the window as the program ends: its pipeline is down before
// the application object goes, unless a source holds it past the bound.
TMediaPlayer::~TMediaPlayer()
{
    Close();
    MediaDevice::FinishClosing(kClosingBound);
}

QSize TMediaPlayer::sizeHint() const
{
    return kBarSize;
}

void TMediaPlayer::Open()
{
    Close();
    device_ = MediaDevice::Open(fileName_, this);
    if (device_)
        connect(device_.get(), &MediaDevice::PlayingChanged, this, &TMediaPlayer::UpdateButtons);
    UpdateButtons();
}

void TMediaPlayer::Close()
{
    // reset() takes the device out before it deletes it: whatever it
    // reports while closing finds nothing open.
    device_.reset();
    UpdateButtons();
}

MediaDevice& TMediaPlayer::OpenDevice() const
{
    if (!device_)
        throw EMCIDeviceError("No MCI device open");
    return *device_;
}

void TMediaPlayer::Play()
{
    OpenDevice().Play();
}

void TMediaPlayer::Stop()
{
    OpenDevice().Pause();
}

void TMediaPlayer::Next()
{
    MediaDevice& device = OpenDevice();
    device.Seek(device.Length());
}

void TMediaPlayer::Prev()
{
    OpenDevice().Seek(0);
}

void TMediaPlayer::Step()
{
    MediaDevice& device = OpenDevice();
    if (!device.HasVideo())
        return;
    const qint64 from = device.AtEnd() ? 0 : device.Position();
    device.Seek(from + device.Length() / 10);
}

void TMediaPlayer::Back()
{
    MediaDevice& device = OpenDevice();
    if (!device.HasVideo())
        return;
    device.Seek(device.Position() - device.Length() / 10);
}

void TMediaPlayer::Eject()
{
    OpenDevice();
}

TMediaPlayer::PlayState TMediaPlayer::State() const
{
    if (!device_)
        return PlayState::NoDevice;
    return device_->IsPlaying() ? PlayState::Playing : PlayState::Stopped;
}

qint64 TMediaPlayer::Position() const
{
    return device_ ? device_->Position() : 0;
}

qint64 TMediaPlayer::Length() const
{
    return device_ ? device_->Length() : 0;
}

// Play and Stop take turns; Next and Previous are there for every open file;
// Step and Back only for a picture; no file can be ejected.
void TMediaPlayer::UpdateButtons()
{
    const PlayState state = State();
    const bool open = state != PlayState::NoDevice;
    const bool picture = open && device_->HasVideo();
    // In the order of Button.
    const std::array<bool, kButtonCount> usable{
        state == PlayState::Stopped, state == PlayState::Playing, open, open, picture, picture, false,
    };
    for (int index = 0; index < kButtonCount; ++index)
        buttons_[index]->setEnabled(usable[index]);
    KeepHighlightUsable();
    if (state != reportedState_) {
        reportedState_ = state;
        emit PlayStateChanged(state);
    }
}

bool TMediaPlayer::IsUsable(int index) const
{
    return index >= 0 && index < kButtonCount && buttons_[index]->isEnabled();
}

// A highlight on a button that went unusable moves to the nearest usable
// one, the left one first: Play pressed moves it to Stop, Stop pressed back
// to Play.
void TMediaPlayer::KeepHighlightUsable()
{
    if (!IsUsable(highlighted_)) {
        const int from = highlighted_ < 0 ? 0 : highlighted_;
        highlighted_ = -1;
        for (int distance = 0; distance < kButtonCount && highlighted_ < 0; ++distance) {
            if (IsUsable(from - distance))
                highlighted_ = from - distance;
            else if (IsUsable(from + distance))
                highlighted_ = from + distance;
        }
    }
    ShowHighlight();
}

void TMediaPlayer::MoveHighlight(int step)
{
    for (int index = highlighted_ + step; index >= 0 && index < kButtonCount; index += step) {
        if (IsUsable(index)) {
            highlighted_ = index;
            break;
        }
    }
    ShowHighlight();
}

// The frame around the bar and the highlight show while the bar has the
// focus.
void TMediaPlayer::ShowHighlight()
{
    focusFrame_->setVisible(hasFocus());
    for (int index = 0; index < kButtonCount; ++index)
        buttons_[index]->SetHighlighted(hasFocus() && index == highlighted_);
}

void TMediaPlayer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        MoveHighlight(-1);
        break;
    case Qt::Key_Right:
        MoveHighlight(+1);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (IsUsable(highlighted_))
            buttons_[highlighted_]->click();
        break;
    default:
        QWidget::keyPressEvent(event);  // not the bar's: passed on
        break;
    }
}

void TMediaPlayer::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    ShowHighlight();
}

void TMediaPlayer::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    ShowHighlight();
}

void ChooseAndOpenMedia(TOpenDialog& dialog, TMediaPlayer& player)
{
    const QString noFile = QStringLiteral("0");
    dialog.SetFileName(noFile);
    dialog.Execute();
    if (dialog.FileName() == noFile)
        return;
    player.SetFileName(dialog.FileName());
    player.Open();
}
