#pragma once
// "Open File": asks the dialog for a file and hands it to the transport bar.

class TOpenDialog;
class TMediaPlayer;

// Shows the dialog starting at "0"; a result of exactly "0" means nothing was
// chosen and changes nothing. Otherwise the bar opens the chosen file (and
// may throw EMCIDeviceError).
void ChooseAndOpenMedia(TOpenDialog& dialog, TMediaPlayer& player);
