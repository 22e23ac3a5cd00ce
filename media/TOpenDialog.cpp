#include "media/TOpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace {

// Qt's own dialog, not the desktop's: only it shows a name box to pre-fill
// when opening a file. It takes whatever is typed in that box as a name in
// the folder it shows, so a URI typed or pasted there ("file:///home/me/
// a%20b.ogg") would become a name inside that folder that nothing has:
// such a URI is returned as typed, for the media engine to make out. A name
// in the folder that only looks like a URI stays a name.
class FileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The URI typed, when the dialog was confirmed with one.
    std::optional<QString> TypedUri() const { return typedUri_; }

protected:
    void accept() override
    {
        // The name box of Qt's dialog, by the name its form gives it.
        const auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = nameBox ? nameBox->text() : QString();
        if (QUrl(typed).scheme().size() > 1 && !QFileInfo::exists(directory().filePath(typed))) {
            typedUri_ = typed;
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    std::optional<QString> typedUri_;
};

} // namespace

TOpenDialog::TOpenDialog(QObject* parent) : QObject(parent) {}

bool TOpenDialog::Execute()
{
    FileDialog dialog(qobject_cast<QWidget*>(parent()), tr("Open"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // one file; it need not exist
    dialog.setSizeGripEnabled(true);
    dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (const std::optional<QString> uri = dialog.TypedUri()) {
        fileName_ = *uri;
        return true;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName_ = chosen.constFirst();
    return true;
}
