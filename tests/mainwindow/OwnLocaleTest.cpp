// The calculator in the window under a locale the user compiled: its name is
// en_US.UTF-8, but its LC_NUMERIC has an apostrophe for the decimal separator
// (tests/support/apostrophe-point.locale). A toolkit that looks the separator
// up by the locale's name finds "."; the C library holds the apostrophe, and
// that is the one the calculator reads and writes. de_DE.UTF-8 is compiled
// beside it for the switch below.

#include "mainwindow/Unit1.h"
#include "tests/support/ClickKeys.h"
#include "tests/support/DesktrioTestMain.h"
#include "tests/support/ErrorBoxCatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <langinfo.h>

#include <cstdlib>

class OwnLocaleTest : public QObject {
    Q_OBJECT

private slots:
    // Otherwise the rows below would prove nothing.
    void runsUnderALocaleTheToolkitDoesNotKnow()
    {
        QCOMPARE(QString::fromLatin1(nl_langinfo(RADIXCHAR)), QStringLiteral("'"));
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
    }

    void separatorComesFromTheCLibrary()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ErrorBoxCatcher catcher;
        ClickKeys(form, QStringLiteral("1.5+1="));
        QCOMPARE(form.Edit1->text(), QStringLiteral("2'5"));
        QVERIFY(catcher.Boxes().empty());
    }

    // When the toolkit reports a change of the locale settings, the separator
    // is read again from what the settings now name.
    void separatorFollowsALocaleChange()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ClickKeys(form, QStringLiteral("5/2="));
        QCOMPARE(form.Edit1->text(), QStringLiteral("2'5"));

        qputenv("LC_ALL", "de_DE.UTF-8");
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(&form, &change);
        qputenv("LC_ALL", "en_US.UTF-8");

        ErrorBoxCatcher catcher;
        ClickKeys(form, QStringLiteral("C5/2="));
        QCOMPARE(form.Edit1->text(), QStringLiteral("2,5"));
        QVERIFY(catcher.Boxes().empty());
    }
};

DESKTRIO_TEST_MAIN(OwnLocaleTest)
#include "OwnLocaleTest.moc"
