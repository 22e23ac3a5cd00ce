#pragma once
// A caption on the form. An auto-sized label (the default) fits its text
// whenever the caption changes and keeps its top-left corner, so "7" is
// narrower than "11" at the same left edge; an empty caption is one space
// wide. Setting the caption it already shows changes and repaints nothing.

#include <QLabel>
#include <QString>

class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool autoSize READ AutoSize WRITE setAutoSize)

public:
    explicit TLabel(QWidget* parent = nullptr);

    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);

    void SetCaption(const QString& caption);

    // Fits an auto-sized label to its text in its current font; the form calls
    // it once its stored fonts are applied.
    void AdjustBounds();

private:

    bool autoSize_ = true;
};

// A caption that can never take the focus; otherwise a label.
class TStaticText : public TLabel {
    Q_OBJECT

public:
    explicit TStaticText(QWidget* parent = nullptr);
};
