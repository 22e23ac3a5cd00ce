#pragma once
// The file-open dialog: every file listed, one file whose name need not
// exist, no starting folder passed, resizable, modal. Holds the name the
// dialog starts with and the one it returns; knows nothing of media.

#include <QObject>
#include <QString>

class TOpenDialog : public QObject {
    Q_OBJECT

public:
    // A widget parent becomes the dialog's parent window.
    explicit TOpenDialog(QObject* parent = nullptr);

    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    // Shows the dialog modally with FileName() in its name box. On
    // confirmation FileName() becomes the chosen file's full path, whatever
    // its length, or the URI typed in the name box ("file:///tmp/a%20b.ogg",
    // "https://...") as it was typed, and the result is true; on cancel it
    // is unchanged.
    virtual bool Execute();

private:
    QString fileName_;
};
