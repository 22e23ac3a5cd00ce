#include "media/TOpenDialog.h"

#include <QFileDialog>
#include <QStringList>

TOpenDialog::TOpenDialog(QObject* parent) : QObject(parent) {}

bool TOpenDialog::Execute()
{
    // Qt's own dialog, not the desktop's: only it shows a name box to
    // pre-fill when opening a file.
    QFileDialog dialog(qobject_cast<QWidget*>(parent()), tr("Open"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // one file; it need not exist
    dialog.setSizeGripEnabled(true);
    dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName_ = chosen.constFirst();
    return true;
}
