// The calculator in the window under the user's locale: started with a comma
// locale (LANG and LC_ALL de_DE.UTF-8, as tests/support/with-locale sets up),
// typed fractions read back with the separator the point key typed.

#include "mainwindow/Unit1.h"
#include "tests/support/ClickKeys.h"
#include "tests/support/DesktrioTestMain.h"
#include "tests/support/ErrorBoxCatcher.h"

#include <QLineEdit>
#include <QTest>

#include <langinfo.h>

class LocaleTest : public QObject {
    Q_OBJECT

private slots:
    // The process really runs under a comma locale, in the C library and in
    // Qt alike; otherwise the rows below would prove nothing.
    void runsUnderACommaLocale()
    {
        QCOMPARE(QString::fromLatin1(nl_langinfo(RADIXCHAR)), QStringLiteral(","));
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    }

    void typedFractionsCompute_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("box");

        QTest::newRow("sum") << "1.5+1=" << "2,5" << "";
        QTest::newRow("point key shows the comma") << "3.7" << "3,7" << "";
        QTest::newRow("second comma is no number")
            << "5/2=.+" << "2,5," << "'2,5,' is not a valid floating point value.";
    }

    void typedFractionsCompute()
    {
        QFETCH(QString, keys);
        QFETCH(QString, display);
        QFETCH(QString, box);

        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ErrorBoxCatcher catcher;
        ClickKeys(form, keys);

        QCOMPARE(form.Edit1->text(), display);
        QCOMPARE(catcher.Boxes().size(), size_t(box.isEmpty() ? 0 : 1));
        if (!box.isEmpty())
            QCOMPARE(catcher.Boxes().front().text, box);
    }
};

DESKTRIO_TEST_MAIN(LocaleTest)
#include "LocaleTest.moc"
