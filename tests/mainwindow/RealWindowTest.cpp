// The window on a real display server (X11 or Wayland, as QT_QPA_PLATFORM
// says): it comes up at its stored size, its keys work by clicks, and the
// error box of a failed key shows as a window of its own and goes with OK.

#include "mainwindow/Unit1.h"
#include "tests/support/DesktrioTestMain.h"
#include "tests/support/ErrorBoxCatcher.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

class RealWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The test runs on the display server it was started for, not offscreen.
    void runsOnTheRequestedPlatform()
    {
        QCOMPARE(QGuiApplication::platformName(), qEnvironmentVariable("QT_QPA_PLATFORM"));
    }

    void windowComesUpKeysWorkAndTheErrorBoxShows()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.windowHandle()->isExposed());
        // The stored outer size holds, frame included, wherever the server
        // puts the window (a Wayland client cannot place itself).
        QTRY_COMPARE(form.frameGeometry().size(), form.property("outerBounds").toRect().size());

        bool boxExposed = false;
        ErrorBoxCatcher catcher([&boxExposed] {
            QWidget* box = QApplication::activeModalWidget();
            boxExposed = box && QTest::qWaitForWindowExposed(box);
        });
        for (QAbstractButton* key : {form.Button7, form.Button15, form.Button10, form.Button17})
            QTest::mouseClick(key, Qt::LeftButton);

        QCOMPARE(catcher.Boxes().size(), size_t(1));
        QCOMPARE(catcher.Boxes().front().text, QStringLiteral("Floating point division by zero."));
        QVERIFY(boxExposed);
        QCOMPARE(form.Edit1->text(), QStringLiteral("0"));

        // The window takes clicks again once the box is gone.
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QTest::mouseClick(form.Button17, Qt::LeftButton);
        QCOMPARE(form.Edit1->text(), QStringLiteral("3.5"));
        QVERIFY(catcher.Boxes().size() == 1);
    }
};

DESKTRIO_TEST_MAIN(RealWindowTest)
#include "RealWindowTest.moc"
