#include "media/TOpenDialog.h"

TOpenDialog::TOpenDialog(QObject* parent) : QObject(parent) {}

bool TOpenDialog::Execute()
{
    return false;
}
