#pragma once
// The file-open dialog: every file listed, one file, no starting folder.

#include <QObject>
#include <QString>

class QWidget;

class TOpenDialog : public QObject {
    Q_OBJECT

public:
    explicit TOpenDialog(QObject* parent = nullptr);

    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    // Shows the dialog modally. On confirmation FileName() becomes the chosen
    // file's full path and the result is true; on cancel it is unchanged.
    virtual bool Execute();

private:
    QString fileName_;
};
