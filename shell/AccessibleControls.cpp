#include "shell/AccessibleControls.h"

#include "shell/InputHold.h"
#include "shell/TPanel.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace {

// Qt's AT-SPI bridge reports each control's rectangle as Qt holds it, in
// device-independent pixels: at a scale of 2 (QT_SCALE_FACTOR, or a screen
// factor) Qt 6.4 reports a window at x 434 on the screen at 217. The
// rectangle is scaled here for the releases up to 6.8, taken to do the same;
// a later one is taken to scale by itself. The test over the accessibility
// bus checks the reported positions against the X server's on every build.
constexpr bool kBridgeScalesItself = QT_VERSION >= QT_VERSION_CHECK(6, 9, 0);

// On X11 Qt scales a window by its device pixel ratio alone (the platform
// itself has none); elsewhere (Wayland) a window has no position on the
// screen that a client could know, and the compositor scales the surface.
qreal ScreenScale(const QWidget& widget)
{
    if (kBridgeScalesItself || QGuiApplication::platformName() != QLatin1String("xcb"))
        return 1.0;
    return widget.devicePixelRatioF();
}

QPoint Scaled(QPoint point, qreal scale)
{
    return QPointF(QPointF(point) * scale).toPoint();
}

QRect ScreenRect(const QWidget& widget)
{
    const QRect logical(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    const qreal scale = ScreenScale(widget);
    if (scale == 1.0)
        return logical;
    // The window lies at its screen's origin plus its offset scaled; a control
    // at the window's position plus its own offset in the window scaled, both
    // rounded as Qt rounds them when it places and paints the window.
    const QWidget& window = *widget.window();
    const QPoint origin = window.screen() ? window.screen()->geometry().topLeft() : QPoint();
    const QPoint windowPos = window.mapToGlobal(QPoint(0, 0));
    const QPoint inWindow = widget.mapTo(&window, QPoint(0, 0));
    const QPoint topLeft = origin + Scaled(windowPos - origin, scale) + Scaled(inWindow, scale);
    return QRect(topLeft, QSizeF(QSizeF(widget.size()) * scale).toSize());
}

// A widget of the program's own with its rectangle on the screen.
class ControlInterface : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    QRect rect() const override { return ScreenRect(*widget()); }
};

class ButtonInterface : public ControlInterface {
public:
    explicit ButtonInterface(QAbstractButton* button) : ControlInterface(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && button().accessibleName().isEmpty())
            return button().text();
        return ControlInterface::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = ControlInterface::state();
        state.pressed = button().isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + ControlInterface::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction()) {
            if (button().isEnabled() && !InputHold::Active())
                button().animateClick();
            return;
        }
        ControlInterface::doAction(actionName);
    }

private:
    QAbstractButton& button() const { return *static_cast<QAbstractButton*>(widget()); }
};

class LabelInterface : public ControlInterface {
public:
    explicit LabelInterface(QLabel* label) : ControlInterface(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        const auto& label = *static_cast<const QLabel*>(widget());
        if (t == QAccessible::Name && label.accessibleName().isEmpty())
            return label.text();
        return ControlInterface::text(t);
    }
};

// A readout that speaks for the captions inside it.
class PanelInterface : public ControlInterface {
public:
    explicit PanelInterface(TPanel* panel)
        : ControlInterface(panel, panel->AccessibleText() ? QAccessible::StaticText : QAccessible::Border)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto& panel = *static_cast<const TPanel*>(widget());
        if (t == QAccessible::Name && panel.AccessibleText())
            return panel.AccessibleText()();
        return ControlInterface::text(t);
    }
};

class EditInterface : public ControlInterface, public QAccessibleTextInterface {
public:
    explicit EditInterface(QLineEdit* edit) : ControlInterface(edit, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit().text();
        return ControlInterface::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = ControlInterface::state();
        state.readOnly = edit().isReadOnly();
        state.editable = !edit().isReadOnly();
        state.selectableText = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return ControlInterface::interface_cast(t);
    }

    // Text interface: the edit's text, its cursor and its one selection.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && edit().hasSelectedText()) {
            *startOffset = edit().selectionStart();
            *endOffset = edit().selectionEnd();
        }
    }
    int selectionCount() const override { return edit().hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit().deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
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
        const QRect onScreen = rect();
        const qreal scale = ScreenScale(edit());
        const QPoint local = QPointF(QPointF(point - onScreen.topLeft()) / scale).toPoint();
        return edit().rect().contains(local) ? edit().cursorPositionAt(local) : -1;
    }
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
    while (qtBase && !QLatin1String(qtBase->className()).startsWith(u'Q'))
        qtBase = qtBase->superClass();
    if (qtBase == &QWidget::staticMetaObject)
        return new ControlInterface(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Client);
    return nullptr;
}

}  // namespace

void InstallAccessibleControls()
{
    QAccessible::installFactory(ControlFactory);
}

QRect AccessibleScreenRect(const QWidget& widget)
{
    return ScreenRect(widget);
}
