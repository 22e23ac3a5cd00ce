// The main window as the user meets it: every component where it belongs,
// the keyboard order, scrolling, fonts, and number entry by real clicks.

#include "mainwindow/Unit1.h"
#include "media/TMediaPlayer.h"
#include "media/TOpenDialog.h"
#include "tests/media/MediaFixtures.h"
#include "shell/TLabel.h"
#include "tests/support/ClickKeys.h"
#include "tests/support/DesktrioTestMain.h"
#include "tests/support/ErrorBoxCatcher.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QHash>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>

namespace {

// Makes the clock count its ticks in `ticks`, at a fixed time of day.
void CountTicks(TForm1& form, int& ticks)
{
    form.SetTimeSource([&ticks] {
        ++ticks;
        return QTime(10, 0, 0);
    });
}

bool OperatorKeysEnabled(const TForm1& form)
{
    const bool enabled = form.Button12->isEnabled();
    for (QWidget* key : {form.Button13, form.Button14, form.Button15})
        if (key->isEnabled() != enabled)
            qFatal("operator keys out of step");
    return enabled;
}

const QColor kAqua(0, 255, 255);
const QString kMing = QString::fromUtf8("新細明體");

QStringList TabStops(QWidget* first)
{
    QStringList names;
    QWidget* w = first;
    do {
        if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
            names << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first && names.size() < 100);
    return names;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Building and showing the window loads no media engine plugin, no image format
    // plugin and not Qt's SVG library: starting costs what the window needs
    // and no more. Runs first, before anything else in this process could
    // have loaded them.
    void startingLoadsNoMediaEngineNorImagePlugins()
    {
        {
            TForm1 form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.Timer1Timer(form.Timer1);
            QCoreApplication::processEvents();
        }
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            QSKIP("the loaded libraries cannot be listed here");
        const QByteArray loaded = maps.readAll();
        for (const char* library : {"/imageformats/", "libQt6Svg", "/gstreamer-1.0/", "/multimedia/"})
            QVERIFY2(!loaded.contains(library), library);
    }

    void components_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("bold");

        const QColor text = QApplication::palette().color(QPalette::WindowText);
        const QString ms = QStringLiteral("MS Sans Serif");
        auto row = [](const char* name, const char* cls, const char* parent, QRect geometry, QString caption,
                      QString face, int pixelSize, QColor color, bool bold) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls)
                                << QString::fromLatin1(parent) << geometry << caption << face << pixelSize
                                << color << bold;
        };
        row("Label3", "TLabel", "Form1", {286, 13, 4, 20}, "", ms, 16, text, false);
        row("MediaPlayer1", "TMediaPlayer", "Form1", {33, 98, 197, 24}, "", ms, 10, text, false);
        row("btnStart", "TButton", "Form1", {194, 138, 60, 20}, "Open File", ms, 10, text, false);
        row("Panel2", "TPanel", "Form1", {7, 7, 254, 78}, "", ms, 10, text, false);
        row("Label5", "TLabel", "Panel2", {91, 46, 18, 20}, "00", ms, 16, kAqua, false);
        row("Label6", "TLabel", "Panel2", {143, 46, 18, 20}, "00", ms, 16, kAqua, false);
        row("Label7", "TLabel", "Panel2", {195, 46, 18, 20}, "00", ms, 16, kAqua, false);
        row("Label1", "TLabel", "Panel2", {7, 13, 154, 20}, "Current Time :", kMing, 19, kAqua, true);
        row("Label2", "TLabel", "Panel2", {46, 46, 46, 20}, "AM", kMing, 19, kAqua, true);
        row("StaticText1", "TStaticText", "Panel2", {117, 46, 20, 24}, QString(QChar(0xFF1A)), ms, 16, kAqua, false);
        row("StaticText2", "TStaticText", "Panel2", {169, 46, 20, 24}, QString(QChar(0xFF1A)), ms, 16, kAqua, false);
        row("Edit1", "TEdit", "Form1", {306, 13, 208, 28}, "0", ms, 15, text, false);
        const struct { const char* name; int left, top, width; const char* caption; } keys[] = {
            {"Button1", 302, 59, 33, "1"},   {"Button2", 341, 59, 33, "2"},   {"Button3", 380, 59, 33, "3"},
            {"Button4", 302, 78, 33, "4"},   {"Button5", 341, 78, 33, "5"},   {"Button6", 380, 78, 33, "6"},
            {"Button7", 302, 98, 33, "7"},   {"Button8", 341, 98, 33, "8"},   {"Button9", 380, 98, 33, "9"},
            {"Button10", 302, 117, 72, "0"}, {"Button11", 380, 117, 33, "."}, {"Button12", 419, 65, 49, "+"},
            {"Button13", 478, 65, 48, "-"},  {"Button14", 419, 85, 49, "*"},  {"Button15", 478, 85, 48, "/"},
            {"Button16", 478, 117, 48, "C"}, {"Button17", 419, 117, 49, "="},
        };
        for (const auto& k : keys)
            row(k.name, "TButton", "Form1", {k.left, k.top, k.width, 16}, k.caption, ms, 10, text, false);
    }

    void components()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, face);
        QFETCH(int, pixelSize);
        QFETCH(QColor, color);
        QFETCH(bool, bold);

        TForm1 form;
        auto* widget = form.findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
        QCOMPARE(widget->parentWidget()->objectName(), parentName);
        QCOMPARE(widget->pos(), geometry.topLeft());

        auto* label = qobject_cast<TLabel*>(widget);
        if (label && label->AutoSize()) {
            // An auto-sized label fits its text in whatever face stands in, so
            // nothing of it is cut off.
            const QFontMetrics metrics(label->font());
            QVERIFY(label->width() >= metrics.horizontalAdvance(text.isEmpty() ? QStringLiteral(" ") : text));
            QVERIFY(label->height() >= metrics.height());
        } else {
            QCOMPARE(widget->size(), geometry.size());
        }

        if (label)
            QCOMPARE(label->text(), text);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(button->text(), text);
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            QCOMPARE(edit->text(), text);

        QCOMPARE(widget->font().family(), face);
        QCOMPARE(widget->font().pixelSize(), pixelSize);
        QCOMPARE(widget->font().bold(), bold);
        QCOMPARE(widget->palette().color(widget->foregroundRole()), color);
    }

    void windowSettings()
    {
        TForm1 form;
        QCOMPARE(form.objectName(), QStringLiteral("Form1"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(form.font().pixelSize(), 10);
        QVERIFY(form.Timer1);
        QCOMPARE(form.Timer1->objectName(), QStringLiteral("Timer1"));
        QCOMPARE(form.Timer1->interval(), 10);
        QVERIFY(form.Timer1->isActive());
        QVERIFY(form.OpenDialog1);
        QCOMPARE(form.OpenDialog1->objectName(), QStringLiteral("OpenDialog1"));
        QVERIFY(form.Edit1->isReadOnly());
        QCOMPARE(form.Panel2->palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(form.Panel2->autoFillBackground());
        QCOMPARE(form.Panel2->frameShadow(), QFrame::Sunken);

        // Offscreen there is no frame: the stored outer bounds are the window's.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(form.frameGeometry(), QRect(217, 230, 673, 203));
    }

    void tabOrderRunsThroughTheKeysAndBack()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QStringList expected{"MediaPlayer1", "btnStart", "Edit1"};
        for (int i = 1; i <= 17; ++i)
            expected << QStringLiteral("Button%1").arg(i);
        QCOMPARE(TabStops(form.MediaPlayer1), expected);

        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.MediaPlayer1));
        form.Button17->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.Button17, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.MediaPlayer1));

        // Disabled keys are skipped.
        for (QWidget* key : {form.Button12, form.Button13, form.Button14, form.Button15})
            key->setEnabled(false);
        form.Button11->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.Button11, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Button16));
    }

    // Every key's click reaches its own key of the calculator, and the
    // calculator's state reaches the display, the indicator and the operator
    // keys. One row per key; what the keys compute is the engine's tables'.
    void everyKeyReachesTheCalculator_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<bool>("operatorKeysEnabled");
        for (const QChar digit : QStringLiteral("1234567890"))
            QTest::addRow("%c", digit.toLatin1()) << QStringLiteral("1") + digit << QStringLiteral("1") + digit << ""
                                                  << true;
        QTest::newRow(".") << "1.5" << "1.5" << "" << true;
        QTest::newRow("+") << "2+3" << "3" << "+" << false;
        QTest::newRow("-") << "2-5=" << "-3" << "" << true;
        QTest::newRow("*") << "2*3=" << "6" << "" << true;
        QTest::newRow("/") << "5/2=" << "2.5" << "" << true;
        QTest::newRow("=") << "2+3=" << "5" << "" << true;
        QTest::newRow("C") << "2+3C" << "0" << "" << true;
        // A disabled key gives no click, as the engine's tables assume.
        QTest::newRow("disabled operator key is not delivered") << "1+2*3=" << "24" << "" << true;
    }

    void everyKeyReachesTheCalculator()
    {
        QFETCH(QString, keys);
        QFETCH(QString, display);
        QFETCH(QString, indicator);
        QFETCH(bool, operatorKeysEnabled);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ErrorBoxCatcher catcher;
        ClickKeys(form, keys);
        QCOMPARE(form.Edit1->text(), display);
        QCOMPARE(QString::fromStdString(form.CalculatorState().Display()), display);
        QCOMPARE(form.Label3->text(), indicator);
        QCOMPARE(OperatorKeysEnabled(form), operatorKeysEnabled);
        QVERIFY(catcher.Boxes().empty());
    }

    // A failed "=" shows one box; the operation stays pending with the keys
    // enabled, the clock keeps running behind the box, and the calculator
    // goes on from there.
    void divisionByZeroShowsOneBoxAndKeepsTheState()
    {
        TForm1 form;
        int ticks = 0;
        CountTicks(form, ticks);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ClickKeys(form, QStringLiteral("7/0"));

        int ticksWhileOpen = 0;
        ErrorBoxCatcher catcher([&] {
            // Hold the box open until the clock has ticked behind it.
            const int before = ticks;
            QTRY_VERIFY_WITH_TIMEOUT(ticks > before + 2, 5000);
            ticksWhileOpen = ticks - before;
        });
        ClickKeys(form, QStringLiteral("="));
        QCOMPARE(catcher.Boxes().size(), size_t(1));
        QCOMPARE(catcher.Boxes().front().text, QStringLiteral("Floating point division by zero."));
        QCOMPARE(catcher.Boxes().front().caption, TApplication::Instance()->Title());
        QVERIFY(ticksWhileOpen > 2);

        QCOMPARE(form.Edit1->text(), QStringLiteral("0"));
        QCOMPARE(form.Label3->text(), QStringLiteral("/"));
        QVERIFY(OperatorKeysEnabled(form));
        QCOMPARE(form.CalculatorState().PendingOp(), PendingOperation::Divide);

        ClickKeys(form, QStringLiteral("2="));
        QCOMPARE(form.Edit1->text(), QStringLiteral("3.5"));
        QCOMPARE(form.Label3->text(), QString());
        QCOMPARE(catcher.Boxes().size(), size_t(1));
    }

    // The decimal separator follows the user's locale settings when Qt
    // announces a change, and the point key types it. (de_DE.UTF-8 is compiled
    // for the test by tests/support/with-locale.)
    void separatorFollowsTheLocale()
    {
        TForm1 form;
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "de_DE.UTF-8");
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(&form, &change);
        ClickKeys(form, QStringLiteral("5/2="));
        QCOMPARE(form.Edit1->text(), QStringLiteral("2,5"));
        ClickKeys(form, QStringLiteral("C.5"));
        QCOMPARE(form.Edit1->text(), QStringLiteral("0,5"));

        qputenv("LC_ALL", saved);
        QApplication::sendEvent(&form, &change);
        ClickKeys(form, QStringLiteral("C5/2="));
        QCOMPARE(form.Edit1->text(), QStringLiteral("2.5"));
    }

    // "Open File" through the window and its real dialog, behind which the
    // clock ticks on: a file the engine cannot open gives one box with the
    // engine's words and leaves nothing open, and a good file opens
    // afterwards.
    void openFileFailsClearlyThenAGoodFileOpens()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString good = WriteFile(folder.filePath("tone.wav"), ToneWav(300));
        const QString missing = folder.filePath("missing.wav");

        TForm1 form;
        int ticks = 0;
        CountTicks(form, ticks);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // The dialog is answered once the clock has ticked behind it (or,
        // should it never tick, after ten seconds, failing the check below:
        // a sanitizer build on a busy machine may take more than a second).
        QString answer;
        int ticksAtShowing = -1;
        QElapsedTimer shown;
        bool tickedBehindTheDialog = false;
        QTimer answering;
        connect(&answering, &QTimer::timeout, &answering, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (!name || answer.isEmpty())
                return;
            if (ticksAtShowing < 0) {
                ticksAtShowing = ticks;
                shown.start();
            }
            tickedBehindTheDialog = ticks > ticksAtShowing + 2;
            if (!tickedBehindTheDialog && shown.elapsed() < 10'000)
                return;
            ticksAtShowing = -1;
            QCOMPARE(name->text(), QStringLiteral("0"));
            name->setText(answer);
            answer.clear();
            QTest::keyClick(name, Qt::Key_Return);
        });
        answering.start(10);

        ErrorBoxCatcher catcher;
        answer = missing;
        QTest::mouseClick(form.btnStart, Qt::LeftButton);
        QVERIFY(tickedBehindTheDialog);
        QCOMPARE(catcher.Boxes().size(), size_t(1));
        QVERIFY2(catcher.Boxes().front().text.contains(QStringLiteral("missing.wav")) ||
                     catcher.Boxes().front().text.contains(QStringLiteral("not found")),
                 qPrintable(catcher.Boxes().front().text));
        QCOMPARE(form.MediaPlayer1->State(), TMediaPlayer::PlayState::NoDevice);
        QCOMPARE(form.MediaPlayer1->FileName(), missing);

        const int ticksBefore = ticks;
        QTRY_VERIFY(ticks > ticksBefore + 2);

        answer = good;
        QTest::mouseClick(form.btnStart, Qt::LeftButton);
        QCOMPARE(catcher.Boxes().size(), size_t(1));
        QCOMPARE(form.MediaPlayer1->State(), TMediaPlayer::PlayState::Stopped);
        QCOMPARE(form.MediaPlayer1->FileName(), good);
    }

    // The keyboard reaches the keys only as push buttons: typing into the
    // read-only display changes nothing, while Space and Enter press a
    // focused key.
    void keyboardOnlyPressesFocusedKeys()
    {
        TForm1 form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Edit1->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(form.Edit1, "123+");
        QTest::keyClick(form.Edit1, Qt::Key_Backspace);
        QCOMPARE(form.Edit1->text(), QStringLiteral("0"));

        form.Button7->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.Button7, Qt::Key_Space);
        QTest::keyClick(form.Button7, Qt::Key_Return);
        QCOMPARE(form.Edit1->text(), QStringLiteral("77"));

        // Tabbing into the display does not select its text.
        form.btnStart->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.btnStart, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Edit1));
        QVERIFY(!form.Edit1->hasSelectedText());
    }

    void clientAreaScrollsWhenTooSmall()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.ContentExtent(), QSize(526, 158));
        auto bars = form.findChildren<QScrollBar*>();
        QCOMPARE(bars.size(), 2);
        auto visibleBars = [&] {
            int n = 0;
            for (QScrollBar* bar : bars)
                n += bar->isVisible() ? (bar->orientation() == Qt::Horizontal ? 1 : 2) : 0;
            return n;
        };

        form.resize(700, 300);
        QCOMPARE(visibleBars(), 0);
        form.resize(500, 300);
        QCOMPARE(visibleBars(), 1);
        form.resize(700, 150);
        QCOMPARE(visibleBars(), 2);
        form.resize(400, 100);
        QCOMPARE(visibleBars(), 3);

        // Scrolling moves the controls; enlarging again brings them home.
        for (QScrollBar* bar : bars)
            bar->setValue(bar->maximum());
        QVERIFY(form.Button16->x() < 478);
        form.resize(800, 400);
        QCOMPARE(visibleBars(), 0);
        QCOMPARE(form.Button16->pos(), QPoint(478, 117));
        QCOMPARE(form.Panel2->pos(), QPoint(7, 7));
    }

    void autoSizedLabelsKeepTheirLeftEdge()
    {
        TForm1 form;
        form.Label5->SetCaption(QStringLiteral("11"));
        const int wide = form.Label5->width();
        form.Label5->SetCaption(QStringLiteral("7"));
        QVERIFY(form.Label5->width() < wide);
        QCOMPARE(form.Label5->pos(), QPoint(91, 46));

        form.Label3->SetCaption(QStringLiteral("+"));
        QCOMPARE(form.Label3->pos(), QPoint(286, 13));
        form.Label3->SetCaption(QString());
        QCOMPARE(form.Label3->width(), QFontMetrics(form.Label3->font()).horizontalAdvance(u' '));

        // Fixed-size labels keep their stored size whatever they show.
        form.Label2->SetCaption(QStringLiteral("PM"));
        QCOMPARE(form.Label2->size(), QSize(46, 20));
    }

    // Where the stored faces are missing, stand-ins keep the size, weight and
    // colour, and the full-width colon is drawn from a face that has it.
    void fontsFallBackToInstalledFaces()
    {
        TForm1 form;
        const QFontInfo ming(form.Label1->font());
        QVERIFY(ming.bold());
        QCOMPARE(ming.pixelSize(), 19);

        const QFontInfo sans(form.Label5->font());
        QCOMPARE(sans.pixelSize(), 16);

        QTextLayout layout(form.StaticText1->text(), form.StaticText1->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const auto runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun& run : runs) {
            QVERIFY2(run.rawFont().supportsCharacter(QChar(0xFF1A)),
                     qPrintable(run.rawFont().familyName() + " lacks the full-width colon"));
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY(glyph != 0);
        }
    }
};

DESKTRIO_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
