// The baseline for the idle cost of Desktrio: an empty Qt window of the same
// size, with a 10 ms timer whose handler does nothing.

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(673, 203);
    window.move(217, 230);
    QTimer tick(&window);
    QObject::connect(&tick, &QTimer::timeout, &window, [] {});
    tick.start(10);
    window.show();
    return application.exec();
}
