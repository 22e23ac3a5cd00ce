#include "shell/AccessibleScreenPixels.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// AT-SPI's paths: a program's tree of objects, each object below it by its
// number, the program itself, and no object.
const QString kTreePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kNullPath = QStringLiteral("/org/a11y/atspi/null");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kText = QStringLiteral("org.a11y.atspi.Text");

// The name Qt's bridge gives its connection to the accessibility bus.
const QString kBridgeConnection = QStringLiteral("a11y");

// What a place is measured from: the screen, the object's window, or its
// parent.
enum CoordType : uint { kScreenCoords = 0, kWindowCoords = 1, kParentCoords = 2 };

// An object on the bus: the connection's unique name and the object's path.
struct ObjectReference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ObjectReference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectReference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(ObjectReference)

namespace {

QPoint Scaled(QPoint point, qreal scale)
{
    return QPointF(QPointF(point) * scale).toPoint();
}

QSize Scaled(QSize size, qreal scale)
{
    return QSizeF(QSizeF(size) * scale).toSize();
}

QPoint Unscaled(QPoint point, qreal scale)
{
    return QPointF(QPointF(point) / scale).toPoint();
}

// Where a window's client area lies, in Qt's pixels and in the screen's,
// and the scale between them. The screen's comes from the X server: Qt's
// position is the screen's divided and rounded (a frame one pixel wide at a
// scale of 2 puts the window at x 435, which Qt holds as 218), and a window
// manager may round the size to steps of its own, so scaling Qt's back can
// miss by a pixel.
struct WindowPlace {
    QRect logical;
    QRect screen;
    qreal scale = 1.0;
};

template <class Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

WindowPlace PlaceOf(QWindow& window)
{
    WindowPlace place;
    place.logical = QRect(window.mapToGlobal(QPoint(0, 0)), window.size());
    place.scale = window.devicePixelRatio();
    place.screen = QRect(Scaled(place.logical.topLeft(), place.scale), Scaled(place.logical.size(), place.scale));
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window.handle())
        return place;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_translate_coordinates_cookie_t originCookie = xcb_translate_coordinates(connection, id, root, 0, 0);
    const xcb_get_geometry_cookie_t sizeCookie = xcb_get_geometry(connection, id);
    const XReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, originCookie, nullptr), &std::free);
    const XReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(connection, sizeCookie, nullptr), &std::free);
    if (origin && size)
        place.screen = QRect(origin->dst_x, origin->dst_y, size->width, size->height);
    return place;
}

// The window an object is drawn in: its own, or the nearest ancestor's.
QWindow* WindowOf(QAccessibleInterface* object)
{
    for (QAccessibleInterface* at = object; at && at->role() != QAccessible::Application; at = at->parent()) {
        if (QWindow* window = at->window())
            return window;
    }
    return nullptr;
}

// A rectangle on the screen in Qt's pixels, of or in object, in the
// screen's pixels. No rectangle (a hidden control's) stays none.
QRect ToScreenPixels(QAccessibleInterface* object, const QRect& rect)
{
    QWindow* window = WindowOf(object);
    if (rect.isNull() || !window)
        return rect;
    // Each edge scaled where Qt draws it; an edge on the window's own is the
    // window's.
    const WindowPlace place = PlaceOf(*window);
    const QPoint from = rect.topLeft() - place.logical.topLeft();
    const QPoint to = from + QPoint(rect.width(), rect.height());
    QPoint end = Scaled(to, place.scale);
    if (to.x() == place.logical.width())
        end.setX(place.screen.width());
    if (to.y() == place.logical.height())
        end.setY(place.screen.height());
    const QPoint start = Scaled(from, place.scale);
    return QRect(place.screen.topLeft() + start, QSize(end.x() - start.x(), end.y() - start.y()));
}

// A point on the screen in the screen's pixels, in Qt's pixels, as object's
// window sees it.
QPoint FromScreenPixels(QAccessibleInterface* object, QPoint point)
{
    QWindow* window = WindowOf(object);
    if (!window)
        return point;
    const WindowPlace place = PlaceOf(*window);
    return place.logical.topLeft() + Unscaled(point - place.screen.topLeft(), place.scale);
}

// What places of object are measured from, as Qt's bridge has it: nothing
// (the screen), the nearest dialog or window, or the parent.
QAccessibleInterface* OriginOf(QAccessibleInterface* object, uint coordType)
{
    if (coordType == kParentCoords)
        return object->parent();
    if (coordType != kWindowCoords)
        return nullptr;
    for (QAccessibleInterface* at = object; at; at = at->parent()) {
        if (at->role() == QAccessible::Dialog || at->role() == QAccessible::Window)
            return at;
    }
    return nullptr;
}

QPoint OriginPoint(QAccessibleInterface* object, uint coordType)
{
    QAccessibleInterface* origin = OriginOf(object, coordType);
    return origin ? ToScreenPixels(origin, origin->rect()).topLeft() : QPoint();
}

QRect Extents(QAccessibleInterface* object, const QRect& rect, uint coordType)
{
    return ToScreenPixels(object, rect).translated(-OriginPoint(object, coordType));
}

// A point given in coordType, in Qt's pixels on the screen.
QPoint PointAsked(QAccessibleInterface* object, int x, int y, uint coordType)
{
    return FromScreenPixels(object, QPoint(x, y) + OriginPoint(object, coordType));
}

QAccessibleInterface* ObjectAt(const QString& path)
{
    if (path == kRootPath)
        return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    if (!path.startsWith(kTreePath + u'/'))
        return nullptr;
    bool number = false;
    const QAccessible::Id id = path.mid(kTreePath.size() + 1).toUInt(&number);
    return number ? QAccessible::accessibleInterface(id) : nullptr;
}

QString PathOf(QAccessibleInterface* object)
{
    if (!object || !object->isValid())
        return kNullPath;
    if (object->role() == QAccessible::Application)
        return kRootPath;
    return kTreePath + u'/' + QString::number(QAccessible::uniqueId(object));
}

bool ValidCoordType(const QVariant& value)
{
    return value.toUInt() <= kParentCoords;
}

// The union of the rectangles of characters from up to, not including, end.
QRect RangeRect(QAccessibleTextInterface& text, int start, int end)
{
    QRect range;
    for (int offset = start; offset < end; ++offset)
        range |= text.characterRect(offset);
    return range;
}

// Answers a question about places, or says false for Qt's bridge to answer
// it: any other question, a question with arguments out of their range, an
// object that is gone.
bool AnswerPlace(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString& member = message.member();
    const QVariantList arguments = message.arguments();
    QAccessibleInterface* object = ObjectAt(message.path());
    if (!object || !object->isValid())
        return false;
    QVariantList answer;
    if (message.interface() == kComponent) {
        if (member == QLatin1String("GetExtents") && arguments.size() == 1 && ValidCoordType(arguments[0])) {
            answer << QVariant::fromValue(Extents(object, object->rect(), arguments[0].toUInt()));
        } else if (member == QLatin1String("GetPosition") && arguments.size() == 1 && ValidCoordType(arguments[0])) {
            const QRect extents = Extents(object, object->rect(), arguments[0].toUInt());
            answer << extents.x() << extents.y();
        } else if (member == QLatin1String("GetSize") && arguments.isEmpty()) {
            const QRect extents = Extents(object, object->rect(), kScreenCoords);
            answer << extents.width() << extents.height();
        } else if (member == QLatin1String("Contains") && arguments.size() == 3 && ValidCoordType(arguments[2])) {
            const uint coordType = arguments[2].toUInt();
            answer << Extents(object, object->rect(), coordType).contains(arguments[0].toInt(), arguments[1].toInt());
        } else if (member == QLatin1String("GetAccessibleAtPoint") && arguments.size() == 3 &&
                   ValidCoordType(arguments[2])) {
            const QPoint point = PointAsked(object, arguments[0].toInt(), arguments[1].toInt(), arguments[2].toUInt());
            QAccessibleInterface* found = nullptr;
            for (QAccessibleInterface* child = object->childAt(point.x(), point.y()); child;
                 child = child->childAt(point.x(), point.y()))
                found = child;
            answer << QVariant::fromValue(ObjectReference{connection.baseService(), QDBusObjectPath(PathOf(found))});
        } else {
            return false;
        }
    } else if (message.interface() == kText && object->textInterface()) {
        QAccessibleTextInterface& text = *object->textInterface();
        QRect rect;
        if (member == QLatin1String("GetCharacterExtents") && arguments.size() == 2 && ValidCoordType(arguments[1])) {
            rect = Extents(object, text.characterRect(arguments[0].toInt()), arguments[1].toUInt());
        } else if (member == QLatin1String("GetRangeExtents") && arguments.size() == 3 &&
                   ValidCoordType(arguments[2])) {
            const int start = arguments[0].toInt();
            const int end = arguments[1].toInt() == -1 ? text.characterCount() : arguments[1].toInt();
            if (end <= start)
                rect = QRect(-1, -1, 0, 0);  // no characters, no place
            else
                rect = Extents(object, RangeRect(text, start, end), arguments[2].toUInt());
        } else if (member == QLatin1String("GetOffsetAtPoint") && arguments.size() == 3 &&
                   ValidCoordType(arguments[2])) {
            const QPoint point = PointAsked(object, arguments[0].toInt(), arguments[1].toInt(), arguments[2].toUInt());
            return connection.send(message.createReply(text.offsetAtPoint(point)));
        } else {
            return false;
        }
        answer << rect.x() << rect.y() << rect.width() << rect.height();
    } else {
        return false;
    }
    return connection.send(message.createReply(answer));
}

// The tree of objects on the bus: places answered here, the rest by Qt's
// bridge.
class ScreenPixelTree : public QDBusVirtualObject {
public:
    ScreenPixelTree(QDBusVirtualObject& bridgeTree, QObject* parent)
        : QDBusVirtualObject(parent), bridgeTree_(&bridgeTree)
    {
    }

    QDBusVirtualObject* BridgeTree() const { return bridgeTree_; }

    QString introspect(const QString& path) const override
    {
        return bridgeTree_ ? bridgeTree_->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (!bridgeTree_)
            return false;
        return AnswerPlace(message, connection) || bridgeTree_->handleMessage(message, connection);
    }

private:
    QPointer<QDBusVirtualObject> bridgeTree_;
};

// Watches the bridge come on and takes its tree over each time it has
// registered one; gives it back when the application goes.
class TreeTakeOver : public QObject, public QAccessible::ActivationObserver {
public:
    explicit TreeTakeOver(QObject* parent) : QObject(parent) { QAccessible::installActivationObserver(this); }

    ~TreeTakeOver() override
    {
        QAccessible::removeActivationObserver(this);
        QDBusConnection bus(kBridgeConnection);
        auto* ours = dynamic_cast<ScreenPixelTree*>(bus.objectRegisteredAt(kTreePath));
        if (bus.isConnected() && ours && ours->BridgeTree()) {
            bus.unregisterObject(kTreePath, QDBusConnection::UnregisterTree);
            bus.registerVirtualObject(kTreePath, ours->BridgeTree(), QDBusConnection::SubPath);
        }
    }

    // The bridge registers its tree right after it says it is on: the tree
    // is taken over once that is done, before the bus's first question
    // about it is served.
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QMetaObject::invokeMethod(this, &TreeTakeOver::TakeOver, Qt::QueuedConnection);
    }

    void TakeOver()
    {
        QDBusConnection bus(kBridgeConnection);
        if (!bus.isConnected())
            return;
        auto* registered = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(kTreePath));
        if (!registered || dynamic_cast<ScreenPixelTree*>(registered))
            return;
        bus.unregisterObject(kTreePath, QDBusConnection::UnregisterTree);
        bus.registerVirtualObject(kTreePath, new ScreenPixelTree(*registered, this), QDBusConnection::SubPath);
    }
};

}  // namespace

void InstallAccessibleScreenPixels()
{
    static bool installed = false;
    if (installed || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    installed = true;
    qDBusRegisterMetaType<ObjectReference>();
    auto* takeOver = new TreeTakeOver(QCoreApplication::instance());
    takeOver->TakeOver();
}
