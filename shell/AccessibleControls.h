#pragma once
// What a screen reader meets of the program's own controls, through Qt's
// accessibility interfaces and, on Linux, its AT-SPI bridge:
// - a push button is named by its accessible name where it has one (a key
//   whose caption is a bare symbol says what it does: "Plus") and otherwise by
//   its caption, and can be pressed, except while the program holds input
//   back (shell/InputHold.h);
// - a label is named by its text, so a new caption is a new name;
// - a read-only edit offers its text as its value and through the text
//   interface;
// - a panel that gives itself a spoken text (TPanel::SetAccessibleText) is
//   one named readout, such as the clock's time;
// Qt's own classes (message boxes, dialogs) keep Qt's interfaces. For every
// window, Qt's own included, the places are told in the screen's own pixels
// on X11 (AccessibleScreenPixels.h).

// Installs the interfaces and the places in screen pixels; once is enough,
// more calls do nothing.
void InstallAccessibleControls();
