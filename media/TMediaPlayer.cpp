#include "media/TMediaPlayer.h"

#include "media/EMCIDeviceError.h"
#include "media/MediaDevice.h"
#include "media/TransportButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <utility>

namespace {

// Styles have no eject icon; that one is drawn.
constexpr QStyle::StandardPixmap kDrawnIcon = QStyle::SP_CustomBase;

struct ButtonFace {
    TMediaPlayer::Button button;
    const char* name;     // accessible name
    const char* toolTip;
    const char* themeIcon;
    QStyle::StandardPixmap styleIcon;  // used when the icon theme has none
};

// In the order drawn.
constexpr std::array<ButtonFace, TMediaPlayer::kButtonCount> kFaces{{
    {TMediaPlayer::Button::Play, "Play", "Play", "media-playback-start", QStyle::SP_MediaPlay},
    {TMediaPlayer::Button::Stop, "Stop", "Stop", "media-playback-stop", QStyle::SP_MediaStop},
    {TMediaPlayer::Button::Next, "Next", "Next: go to the end", "media-skip-forward",
     QStyle::SP_MediaSkipForward},
    {TMediaPlayer::Button::Prev, "Previous", "Previous: go to the start", "media-skip-backward",
     QStyle::SP_MediaSkipBackward},
    {TMediaPlayer::Button::Step, "Step", "Step: a tenth of the length forward", "media-seek-forward",
     QStyle::SP_MediaSeekForward},
    {TMediaPlayer::Button::Back, "Back", "Back: a tenth of the length backward", "media-seek-backward",
     QStyle::SP_MediaSeekBackward},
    {TMediaPlayer::Button::Eject, "Eject", "Eject", "media-eject", kDrawnIcon},
}};

// The size the window gives the bar.
constexpr QSize kBarSize{197, 24};

// An eject sign, a triangle over a bar, in the button text colour of the
// given state.
QPixmap DrawEjectSign(const QColor& colour)
{
    constexpr int kSide = 16;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    QPainterPath triangle;
    triangle.moveTo(2, 10);
    triangle.lineTo(8, 3);
    triangle.lineTo(14, 10);
    triangle.closeSubpath();
    painter.drawPath(triangle);
    painter.drawRect(2, 12, 12, 2);
    return pixmap;
}

QIcon DrawEjectIcon(const QPalette& palette)
{
    QIcon icon(DrawEjectSign(palette.color(QPalette::Active, QPalette::ButtonText)));
    icon.addPixmap(DrawEjectSign(palette.color(QPalette::Disabled, QPalette::ButtonText)),
                   QIcon::Disabled);
    return icon;
}

QIcon IconFor(const ButtonFace& face, const QWidget& widget)
{
    const QIcon fallback = face.styleIcon == kDrawnIcon
        ? DrawEjectIcon(widget.palette())
        : widget.style()->standardIcon(face.styleIcon, nullptr, &widget);
    return QIcon::fromTheme(QString::fromLatin1(face.themeIcon), fallback);
}

int IndexOf(TMediaPlayer::Button button)
{
    return static_cast<int>(button);
}

} // namespace

TMediaPlayer::TMediaPlayer(QWidget* parent)
    : QWidget(parent),
      failureHandler_([](const Exception& failure) { qWarning("%s", failure.what()); })
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Media player"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const ButtonFace& face : kFaces) {
        auto* button = new TransportButton(this);
        button->setIcon(IconFor(face, *this));
        button->setAccessibleName(QString::fromLatin1(face.name));
        button->setToolTip(QString::fromLatin1(face.toolTip));
        connect(button, &QAbstractButton::clicked, this, [this, kind = face.button] { Press(kind); });
        row->addWidget(button);
        buttons_[IndexOf(face.button)] = button;
    }
    UpdateButtons();
}

// Members go before the QWidget base: the device, and with it the engine and
// the video window, are gone before the buttons.
TMediaPlayer::~TMediaPlayer() = default;

QSize TMediaPlayer::sizeHint() const
{
    return kBarSize;
}

void TMediaPlayer::SetFailureHandler(FailureHandler handler)
{
    failureHandler_ = std::move(handler);
}

void TMediaPlayer::Open()
{
    Close();
    device_ = MediaDevice::Open(fileName_, this);
    connect(device_.get(), &MediaDevice::PlayingChanged, this, &TMediaPlayer::UpdateButtons);
    UpdateButtons();
}

void TMediaPlayer::Close()
{
    // Take the device out first: whatever it reports while closing finds
    // nothing open.
    std::unique_ptr<MediaDevice> closing = std::move(device_);
    closing.reset();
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

void TMediaPlayer::Press(Button button)
{
    try {
        switch (button) {
        case Button::Play: Play(); break;
        case Button::Stop: Stop(); break;
        case Button::Next: Next(); break;
        case Button::Prev: Prev(); break;
        case Button::Step: Step(); break;
        case Button::Back: Back(); break;
        case Button::Eject: Eject(); break;
        }
    } catch (const Exception& failure) {
        failureHandler_(failure);
    }
}

// Play and Stop take turns; Next and Previous are there for every open file;
// Step and Back only for a picture; no file can be ejected.
void TMediaPlayer::UpdateButtons()
{
    const PlayState state = State();
    std::array<bool, kButtonCount> usable{};
    const auto allow = [&usable](Button button) { usable[IndexOf(button)] = true; };
    switch (state) {
    case PlayState::NoDevice:
        break;
    case PlayState::Stopped:
        allow(Button::Play);
        allow(Button::Next);
        allow(Button::Prev);
        break;
    case PlayState::Playing:
        allow(Button::Stop);
        allow(Button::Next);
        allow(Button::Prev);
        break;
    }
    if (device_ && device_->HasVideo()) {
        allow(Button::Step);
        allow(Button::Back);
    }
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

void TMediaPlayer::ShowHighlight()
{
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
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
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
