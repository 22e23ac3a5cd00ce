#pragma once
// The one way a failure reaches the user: a modal box with the failure's
// message, captioned with the application title, a stop icon and OK only.
// Also the two text rules it depends on.

#include <QString>

#include <string>
#include <string_view>

// The box text: the message with "." appended when its last byte sorts after
// "." as an unsigned byte. "Floating point division by zero" gains a period;
// "Done." and "(see log)" stay as they are; a message ending in a multi-byte
// character always gains one; "" stays "".
std::string ErrorBoxText(std::string_view message);

// The application title made from the program file's path: the file name
// without its directory, cut before its first ".", the first character kept as
// it is and the rest in lower case. "/opt/DEMO.EXE" gives "Demo",
// "my.tool.exe" gives "my".
QString TitleFromProgramFile(const QString& path);

// Shows the box application-modally and returns when OK is pressed. The
// message is UTF-8 and shown as plain text, never interpreted as markup.
void ShowErrorBox(const QString& caption, std::string_view message);
