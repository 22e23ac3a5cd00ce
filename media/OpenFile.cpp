/*
 * Tells a cancelled dialog from a confirmed one by the name left in it, not by Execute()'s result.
 */
#include "media/OpenFile.h"

#include "media/TMediaPlayer.h"
#include "media/TOpenDialog.h"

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
