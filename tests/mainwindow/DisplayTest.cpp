// The main window on a real X server, as the user sees it at any scale
// (QT_SCALE_FACTOR) and with Qt's own command-line options (-reverse): what
// the screen shows of the captions, the clock panel's bevel, the focus on the
// transport bar and the direction of the layout.

#include "mainwindow/Unit1.h"
#include "media/TMediaPlayer.h"
#include "shell/TLabel.h"
#include "tests/support/DesktrioTestMain.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// The scale the window is drawn at, as the test was started with it.
QByteArray Scale()
{
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    return scale.isEmpty() ? QByteArrayLiteral("1") : scale;
}

// Where the ink of `text` ends when drawn from x = 0 in `font` at the given
// device pixel ratio, in device-independent pixels.
qreal InkRight(const QString& text, const QFont& font, qreal ratio)
{
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 4 * metrics.height(), 2 * metrics.height());
    QImage image((size * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(0, metrics.ascent()), text);
    }
    int right = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = right; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) != 0)
                right = x + 1;
    return right / ratio;
}

// The window as the X server shows it, in device pixels.
QImage ScreenImage(QWidget& window)
{
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The colours met on the screen along a line of device pixels, from `from`
// (inside) for `steps` pixels in direction `step`.
QList<QRgb> ColoursAlong(const QImage& image, QPoint from, QPoint step, int steps)
{
    QList<QRgb> colours;
    for (QPoint p = from; steps-- > 0; p += step)
        colours << (image.rect().contains(p) ? image.pixel(p) : 0u);
    return colours;
}

QString Describe(const QList<QRgb>& colours)
{
    QStringList names;
    for (QRgb colour : colours)
        names << QColor(colour).name();
    return names.join(u' ');
}

}  // namespace

class DisplayTest : public QObject {
    Q_OBJECT

private slots:
    // The captions of the fixed-size labels (AutoSize False) must show whole:
    // neither the advance nor the ink of any text they show is wider than the
    // label, at this scale, in the face that stands in for the stored one.
    void fixedCaptionsFitTheirLabels()
    {
        TForm1 form;
        form.Timer1->stop();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const qreal ratio = form.devicePixelRatioF();

        int fixedLabels = 0;
        for (TLabel* label : form.findChildren<TLabel*>()) {
            if (label->AutoSize())
                continue;
            ++fixedLabels;
            QStringList texts{label->text()};
            if (label == form.Label2)
                texts = QStringList{QStringLiteral("AM"), QStringLiteral("PM")};
            for (const QString& text : texts) {
                label->SetCaption(text);
                const qreal advance = QFontMetricsF(label->font(), label).horizontalAdvance(text);
                const qreal ink = InkRight(text, label->font(), ratio);
                const int room = label->contentsRect().width();
                qInfo("scale %s: %s \"%s\" in %s bold %d px: advance %.2f, ink %.2f, label %d wide",
                      Scale().constData(), qPrintable(label->objectName()), qPrintable(text),
                      qPrintable(QFontInfo(label->font()).family()), label->font().pixelSize(), advance, ink,
                      room);
                QVERIFY2(advance <= room, qPrintable(label->objectName() + ": " + text));
                QVERIFY2(ink <= room, qPrintable(label->objectName() + ": " + text));
            }
        }
        QCOMPARE(fixedLabels, 2);
    }

    // The clock panel's lowered bevel: shadow on the top and left edges,
    // highlight on the bottom and right ones, each at least one device pixel
    // between the black inside and the window's face around it.
    void clockPanelBevelShowsOnEverySide()
    {
        TForm1 form;
        form.Timer1->stop();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Painted once the panel's black shows on the screen.
        const QPoint inside = form.Panel2->geometry().topLeft() + QPoint(230, 10);
        const qreal ratio = form.devicePixelRatioF();
        QTRY_COMPARE(ScreenImage(form).pixel((QPointF(inside) * ratio).toPoint()), qRgb(0, 0, 0));
        const QImage screen = ScreenImage(form);
        const QPalette& palette = form.Panel2->palette();
        const QRgb shadow = palette.color(QPalette::Dark).rgb();
        const QRgb highlight = palette.color(QPalette::Light).rgb();
        const QRgb face = form.palette().color(QPalette::Window).rgb();

        const QRect panel = form.Panel2->geometry();
        const auto device = [ratio](qreal x, qreal y) { return QPoint(qFloor(x * ratio), qFloor(y * ratio)); };
        const int reach = qCeil(8 * ratio);
        struct Side {
            const char* name;
            QPoint inside;
            QPoint step;
            QRgb bevel;
        };
        const qreal midY = panel.top() + panel.height() - 8 + 0.5;  // below every caption
        const Side sides[] = {
            {"top", device(panel.left() + 230.5, panel.top() + 4.5), {0, -1}, shadow},
            {"left", device(panel.left() + 4.5, midY), {-1, 0}, shadow},
            {"bottom", device(panel.left() + 230.5, panel.bottom() - 3.5), {0, 1}, highlight},
            {"right", device(panel.right() - 3.5, midY), {1, 0}, highlight},
        };
        for (const Side& side : sides) {
            const QList<QRgb> colours = ColoursAlong(screen, side.inside, side.step, reach);
            const QString seen = Describe(colours);
            QVERIFY2(colours.front() == qRgb(0, 0, 0), qPrintable(QString(side.name) + ": " + seen));
            QVERIFY2(colours.back() == face, qPrintable(QString(side.name) + ": " + seen));
            QVERIFY2(colours.contains(side.bevel), qPrintable(QString(side.name) + ": " + seen));
        }
    }

    // At start-up the focus is on the transport bar, whose buttons are all
    // unusable: the bar still shows that it has the focus, and stops showing
    // it when the focus moves on.
    void transportBarShowsItHasTheFocus()
    {
        TForm1 form;
        form.Timer1->stop();
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.MediaPlayer1));
        for (QAbstractButton* button : form.MediaPlayer1->findChildren<QAbstractButton*>())
            QVERIFY(!button->isEnabled());

        const QImage focused = form.MediaPlayer1->grab().toImage();
        form.btnStart->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.btnStart));
        const QImage unfocused = form.MediaPlayer1->grab().toImage();
        QVERIFY2(focused != unfocused, "the transport bar looks the same with and without the focus");

        form.MediaPlayer1->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(form.MediaPlayer1->grab().toImage(), focused);
    }

    // Qt's -reverse option (or any right-to-left default) mirrors nothing of
    // the fixed layout: the transport buttons run Play ... Eject left to
    // right, and the captions and the display start at their left edges.
    void rightToLeftDefaultMirrorsNothing()
    {
        const Qt::LayoutDirection started = QGuiApplication::layoutDirection();
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        const auto restore = qScopeGuard([started] { QGuiApplication::setLayoutDirection(started); });

        TForm1 form;
        form.Timer1->stop();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QList<QAbstractButton*> buttons = form.MediaPlayer1->findChildren<QAbstractButton*>();
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        QStringList order;
        for (QAbstractButton* button : buttons)
            order << button->accessibleName();
        QCOMPARE(order, (QStringList{"Play", "Stop", "Next", "Previous", "Step", "Back", "Eject"}));

        // "AM" starts at the label's left edge, not at its right one.
        const QImage meridiem = form.Label2->grab().toImage();
        int firstInk = meridiem.width();
        for (int y = 0; y < meridiem.height(); ++y)
            for (int x = 0; x < firstInk; ++x)
                if (qGreen(meridiem.pixel(x, y)) > 128)
                    firstInk = x;
        QVERIFY2(firstInk / meridiem.devicePixelRatio() < 4, qPrintable(QString::number(firstInk)));

        const Qt::Alignment display = QStyle::visualAlignment(form.Edit1->layoutDirection(), form.Edit1->alignment());
        QVERIFY(display & Qt::AlignLeft);
        QCOMPARE(form.layoutDirection(), Qt::LeftToRight);
    }
};

DESKTRIO_TEST_MAIN(DisplayTest)
#include "DisplayTest.moc"
