// The baseline for the idle cost of Desktrio: an empty Qt window of the same
// size, with a 10 ms timer whose handler does nothing. Built a second time
// as bare_text_window with one line of text in it, which shows how much of
// the difference is the cost of having text at all (the font configuration
// read, the system's fonts listed and matched, a face loaded).

#include <QApplication>
#include <QTimer>
#include <QWidget>

#ifdef DESKTRIO_BARE_TEXT
#include <QLabel>
#endif

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(673, 203);
    window.move(217, 230);
#ifdef DESKTRIO_BARE_TEXT
    QLabel text(QStringLiteral("Current Time \xef\xbc\x9a"), &window);
    text.move(8, 8);
#endif
    QTimer tick(&window);
    QObject::connect(&tick, &QTimer::timeout, &window, [] {});
    tick.start(10);
    window.show();
    return application.exec();
}
