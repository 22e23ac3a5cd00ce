/*
 * Gives the program's own widgets accessible interfaces, through which assistive tools read names,
 * states and text and press buttons. InstallAccessibleControls() registers ControlFactory(), which
 * Qt calls with a class name and an object; it picks an interface by the object's type, or returns
 * null to leave the object to another factory. The interfaces keep no copy of what they report:
 * they ask the live widget at each query.
 */
#include "shell/AccessibleControls.h"

#include "shell/InputHold.h"
#include "shell/AccessibleScreenPixels.h"
#include "shell/TPanel.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>

namespace {

class ButtonInterface : public QAccessibleWidget {
public:
    explicit ButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the button wins over its visible text.
        if (t == QAccessible::Name && button().accessibleName().isEmpty())
            return button().text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button().isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction()) {
            // A press on a disabled button, or while InputHold::Active() is true, is dropped but
            // still counts as handled, so the base class never sees it. animateClick() returns at
            // once and clicks a moment later, so the caller does not wait for what the click
            // starts.
            if (button().isEnabled() && !InputHold::Active())
                button().animateClick();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    QAbstractButton& button() const { return *static_cast<QAbstractButton*>(widget()); }
};

class LabelInterface : public QAccessibleWidget {
public:
    explicit LabelInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        const auto& label = *static_cast<const QLabel*>(widget());
        if (t == QAccessible::Name && label.accessibleName().isEmpty())
            return label.text();
        return QAccessibleWidget::text(t);
    }
};

// A readout that speaks for the captions inside it.
class PanelInterface : public QAccessibleWidget {
public:
    // The role is settled once, when the interface is made, so AccessibleText() must be set by
    // then for the panel to count as static text; text() asks for it anew each time.
    explicit PanelInterface(TPanel* panel)
        : QAccessibleWidget(panel, panel->AccessibleText() ? QAccessible::StaticText : QAccessible::Border)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto& panel = *static_cast<const TPanel*>(widget());
        // AccessibleText() hands back a callable: the first use tests that there is one, the
        // second calls it for the current words.
        if (t == QAccessible::Name && panel.AccessibleText())
            return panel.AccessibleText()();
        return QAccessibleWidget::text(t);
    }
};

// Offers a line edit's content both as the plain value and through the text interface, which
// clients reach by way of interface_cast().
class EditInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit EditInterface(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit().text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = edit().isReadOnly();
        state.editable = !edit().isReadOnly();
        state.selectableText = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Text interface: the edit's text, its cursor and its one selection.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so only index 0 can name it; any other index, or
        // no selection, leaves the empty range 0 to 0.
        if (selectionIndex == 0 && edit().hasSelectedText()) {
            *startOffset = edit().selectionStart();
            *endOffset = edit().selectionEnd();
        }
    }
    int selectionCount() const override { return edit().hasSelectedText() ? 1 : 0; }
    // With a single selection to hold, adding one replaces the present one.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit().deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // Callers give a start and an end, QLineEdit takes a start and a length: 2 to 5 becomes
        // start 2, length 3.
        if (selectionIndex == 0)
            edit().setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit().cursorPosition(); }
    void setCursorPosition(int position) override { edit().setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return edit().text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(edit().text().size()); }
    // Where each character lies is the line edit's own business; none is
    // claimed.
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint& point) const override
    {
        // The point comes in screen coordinates; one outside the edit yields -1 rather than the
        // nearest character.
        const QPoint local = edit().mapFromGlobal(point);
        return edit().rect().contains(local) ? edit().cursorPositionAt(local) : -1;
    }
    // A line edit scrolls to keep its cursor in view, so the cursor is moved to the end of the
    // substring.
    void scrollToSubstring(int, int endIndex) override { edit().setCursorPosition(endIndex); }
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    QLineEdit& edit() const { return *static_cast<QLineEdit*>(widget()); }
};

// Qt's accessibility asks the factories for each class of an object, the
// most derived first, so this one is asked about the program's own classes
// before Qt's factory knows any of their bases. Qt's own classes stay Qt's.
QAccessibleInterface* ControlFactory(const QString& className, QObject* object)
{
    // The class name only decides whether to answer; the casts below go by the object's real type.
    if (className.startsWith(u'Q') || !object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return new ButtonInterface(button);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return new LabelInterface(label);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return new EditInterface(edit);
    if (auto* panel = qobject_cast<TPanel*>(widget))
        return new PanelInterface(panel);
    // A plain widget of ours (the form, a compound control); one that builds
    // on another of Qt's classes keeps Qt's interface.
    const QMetaObject* qtBase = widget->metaObject();
    // Climbs to the nearest base whose name starts with Q. A form derived straight from QWidget
    // stops at QWidget and gets an interface here; a class built on QFrame stops at QFrame and
    // gets null.
    while (qtBase && !QLatin1String(qtBase->className()).startsWith(u'Q'))
        qtBase = qtBase->superClass();
    if (qtBase == &QWidget::staticMetaObject)
        return new QAccessibleWidget(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Client);
    return nullptr;
}

}  // namespace

// To be called before the first interface is requested, since Qt caches the one it makes for an
// object.
void InstallAccessibleControls()
{
    QAccessible::installFactory(ControlFactory);
    InstallAccessibleScreenPixels();
}
