#pragma once
// A single-line edit. With autoSelect off, taking the focus by Tab leaves
// the text unselected instead of selecting all of it.

#include <QLineEdit>

class TEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool autoSelect READ AutoSelect WRITE setAutoSelect)

public:
    explicit TEdit(QWidget* parent = nullptr);

    bool AutoSelect() const { return autoSelect_; }
    void setAutoSelect(bool autoSelect) { autoSelect_ = autoSelect; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    bool autoSelect_ = true;
};
