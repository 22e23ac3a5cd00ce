#include "media/TMediaPlayer.h"

#include "media/EMCIDeviceError.h"

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::Open()
{
    throw EMCIDeviceError("Unknown error code");
}
