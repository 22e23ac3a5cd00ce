/*
 * Counts the live holds and, while there are some, lets one event filter on the application object
 * swallow user input. The first hold installs the filter and the last to go deletes it, so holds
 * may overlap and end in any order. The count and the pointer are plain globals without a lock, so
 * holds belong on the GUI thread.
 */
#include "shell/InputHold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// Qt delivers input to the QWindow and then to a widget, so both are checked; a child widget
// counts by its top-level window.
bool InModalWindow(const QObject* object)
{
    if (object->isWidgetType())
        return static_cast<const QWidget*>(object)->window()->isModal();
    if (object->isWindowType())
        return static_cast<const QWindow*>(object)->modality() != Qt::NonModal;
    return false;
}

class DropInput final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return IsUserInput(event->type()) && !InModalWindow(watched);
    }
};

// The holds in force, and the filter that drops input while there is one.
int holds = 0;
DropInput* dropping = nullptr;

} // namespace

InputHold::InputHold()
{
    // Without an application object the hold still counts, but nothing is filtered.
    if (holds++ == 0 && QCoreApplication::instance()) {
        dropping = new DropInput;
        QCoreApplication::instance()->installEventFilter(dropping);
    }
}

InputHold::~InputHold()
{
    if (--holds == 0) {
        delete dropping;  // which takes it out of the application's filters
        dropping = nullptr;
    }
}

bool InputHold::Active()
{
    return holds > 0;
}
