// The program itself, loaded and run by its entry (main.cpp): builds the
// window, runs until it is closed, exits with 0. A failure while the window
// is built is shown in the error box and ends the program, still with 0. It
// takes no arguments: of Qt's options only those that say where it runs
// reach Qt.

#include "mainwindow/Unit1.h"
#include "shell/CommandLine.h"
#include "shell/TApplication.h"

extern "C" Q_DECL_EXPORT int DesktrioRun(int argc, char** argv)
{
    TApplication Application(KeepWhereToRun(argc, argv), argv);
    return Application.RunProgram(Form1);
}
