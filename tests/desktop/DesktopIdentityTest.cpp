// What the window system learns about the running program: the icon that its
// window shows, in the sizes task bars and window lists draw at, and the
// desktop entry that it belongs to.

#include "mainwindow/Unit1.h"
#include "tests/support/DesktrioTestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

class DesktopIdentityTest : public QObject {
    Q_OBJECT

private slots:
    // The program icon is read from PNGs as PNGs: no image format plugin (the
    // SVG one would bring Qt's SVG library) is loaded for it, neither when it
    // is set nor when the window system takes its sizes. Runs first, before
    // any window exists.
    void iconLoadsNoImagePlugin()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            QSKIP("the loaded libraries cannot be listed here");
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        for (const QSize& size : icon.availableSizes())
            QVERIFY(!icon.pixmap(size, 1.0).isNull());
        const QByteArray loaded = maps.readAll();
        QVERIFY2(!loaded.contains("/imageformats/"), "an image format plugin is loaded");
        QVERIFY2(!loaded.contains("libQt6Svg"), "Qt's SVG library is loaded");
    }

    // The window has no icon of its own: it shows the program icon, whose
    // PNGs are the theme's own at each size.
    void windowShowsTheProgramIcon_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 64})
            QTest::addRow("%dx%d", size, size) << size;
    }

    void windowShowsTheProgramIcon()
    {
        QFETCH(int, size);
        TForm1 form;
        const QIcon icon = form.windowIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.cacheKey(), QApplication::windowIcon().cacheKey());
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));

        const QImage shown = icon.pixmap(QSize(size, size), 1.0).toImage();
        const QImage themed(QStringLiteral(DESKTRIO_ICON_DIR "/%1x%1/apps/desktrio.png").arg(size));
        QVERIFY(!themed.isNull());
        QCOMPARE(shown.size(), QSize(size, size));
        // Compared premultiplied, as a pixmap holds it.
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 themed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // The desktop entry that the program names is the one that is installed.
    void namesItsDesktopEntry()
    {
        const QString name = QGuiApplication::desktopFileName();
        QVERIFY(!name.isEmpty());
        QVERIFY2(QFileInfo::exists(QStringLiteral(DESKTRIO_DESKTOP_DIR "/") + name + QStringLiteral(".desktop")),
                 qPrintable(name));
    }
};

DESKTRIO_TEST_MAIN(DesktopIdentityTest)
#include "DesktopIdentityTest.moc"
