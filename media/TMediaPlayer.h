#pragma once
// The transport bar: a row of buttons (Play, Stop, Next, Prev, Step, Back,
// Eject) that drives the media engine for one open file.

#include <QString>
#include <QWidget>

class TMediaPlayer : public QWidget {
    Q_OBJECT

public:
    explicit TMediaPlayer(QWidget* parent = nullptr);
    ~TMediaPlayer() override;

    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    // Closes any open file, then opens FileName(). Throws EMCIDeviceError.
    void Open();

private:
    QString fileName_;
};
