// The program entry: build the window, run until it is closed, exit with 0.
// A failure while the window is built is shown in the error box and ends the
// program, still with 0.

#include "mainwindow/Unit1.h"
#include "shell/TApplication.h"

int main(int argc, char** argv)
{
    TApplication Application(argc, argv);
    return Application.RunProgram(Form1);
}
