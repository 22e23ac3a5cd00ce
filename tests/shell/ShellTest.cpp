// The error box's text rules and the failure path of the application object.

#include "calculator/Exception.h"
#include "shell/ErrorBox.h"
#include "shell/TApplication.h"
#include "tests/support/DesktrioTestMain.h"
#include "tests/support/ErrorBoxCatcher.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTest>

#include <csignal>
#include <new>
#include <stdexcept>

namespace {

// The throw leaves the constructor before any object is finished, so C++ destroys only the QWidget
// base and no window remains to be shown or closed.
struct FailingForm : QWidget {
    FailingForm() { throw Exception("Error reading Timer1.OnTimer: Not enough timers available"); }
};

// Counts its close events, so a test can tell one close from two. The event still goes to QWidget,
// which accepts it, so the window really closes.
struct ClosingCountingForm : QWidget {
    int closes = 0;
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        QWidget::closeEvent(event);
    }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. All tests run in one process on the same application object, so
// RunProgram has to work several times in a row.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void periodRule_data()
    {
        // The expected texts follow the last byte. In ASCII the endings left alone run up to the
        // period (0x2E), while the slash, the very next code (0x2F), already gains a period, as do
        // digits and letters. The slash and period rows therefore pin both sides of that boundary.
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("letter gains a period") << QByteArray("Floating point division by zero")
                                               << QByteArray("Floating point division by zero.");
        QTest::newRow("conversion message gains a period")
            << QByteArray("'1.5.' is not a valid floating point value")
            << QByteArray("'1.5.' is not a valid floating point value.");
        QTest::newRow("digit gains a period") << QByteArray("code 42") << QByteArray("code 42.");
        QTest::newRow("slash gains a period") << QByteArray("a/") << QByteArray("a/.");
        QTest::newRow("period unchanged") << QByteArray("Done.") << QByteArray("Done.");
        QTest::newRow("closing parenthesis unchanged") << QByteArray("failed (disk)") << QByteArray("failed (disk)");
        QTest::newRow("space unchanged") << QByteArray("trailing ") << QByteArray("trailing ");
        QTest::newRow("exclamation unchanged") << QByteArray("Stop!") << QByteArray("Stop!");
        QTest::newRow("comma unchanged") << QByteArray("a,") << QByteArray("a,");
        QTest::newRow("hyphen unchanged") << QByteArray("a-") << QByteArray("a-");
        QTest::newRow("apostrophe unchanged") << QByteArray("'x'") << QByteArray("'x'");
        // The two bytes are one UTF-8 letter. Its last byte, 0xA4, is 164 when unsigned but -92 as
        // a signed char, so a comparison on plain char could put it below the period and add
        // nothing.
        QTest::newRow("multi-byte last character gains a period")
            << QByteArray("Datei \xc3\xa4") << QByteArray("Datei \xc3\xa4.");
        // There is no last character to look at here, so the rule must check for empty text first.
        QTest::newRow("empty stays empty") << QByteArray("") << QByteArray("");
    }

    void periodRule()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(ErrorBoxText(message.toStdString())), shown);
    }

    void titleRule_data()
    {
        // The expected title is the part after the last slash, cut at its first dot, with
        // everything after the first letter in lower case. CALC.V2.EXE is cut to CALC and becomes
        // Calc, while desktrio keeps its small d because the first letter is not changed.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("upper case name") << "C:/Programs/DEMO.EXE" << "Demo";
        QTest::newRow("cut at first dot") << "/usr/bin/my.tool.exe" << "my";
        QTest::newRow("version in name") << "CALC.V2.EXE" << "Calc";
        QTest::newRow("no extension") << "/usr/bin/desktrio" << "desktrio";
        QTest::newRow("first letter keeps case") << "/opt/Desktrio" << "Desktrio";
        QTest::newRow("one letter") << "/x/Q.exe" << "Q";
    }

    void titleRule()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(TitleFromProgramFile(path), title);
    }

    // A handler that throws reaches one box, with the rule's text and the
    // program's caption, and the program goes on.
    void failuresOfEveryKindReachTheBox_data()
    {
        // The number selects the throw in the test below: 0 and 1 are tested for, and any other
        // value ends in bad_alloc. A new row needs its own branch there.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("Exception") << 0 << "Floating point division by zero.";
        QTest::newRow("standard exception") << 1 << "vector too long.";
        // The what() text of bad_alloc depends on the standard library, so the row expects a fixed
        // wording instead of a passed-on message.
        QTest::newRow("out of memory") << 2 << "Out of memory.";
    }

    void failuresOfEveryKindReachTheBox()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QPushButton button;
        int clicks = 0;
        // The throw has to be caught inside the slot, because Qt does not support exceptions that
        // pass through its signal delivery. The count goes up before the throw, so failing clicks
        // are counted too.
        connect(&button, &QPushButton::clicked, &button, [&] {
            TApplication::Guarded([&] {
                ++clicks;
                if (kind == 0)
                    throw Exception("Floating point division by zero");
                if (kind == 1)
                    throw std::length_error("vector too long");
                throw std::bad_alloc();
            });
        });
        button.show();

        // The catcher must exist before the click. The click returns only after the box is closed,
        // and it is the catcher's timer, running in the box's event loop, that presses OK.
        ErrorBoxCatcher catcher;
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(catcher.Boxes().size(), size_t(1));
        // This refers into the catcher's vector, which the second click makes longer and may move,
        // so it must not be used after that click.
        const ShownErrorBox& box = catcher.Boxes().front();
        QCOMPARE(box.text, text);
        QCOMPARE(box.caption, TApplication::Instance()->Title());
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.modality, Qt::ApplicationModal);

        // The program carries on: the next click is handled normally.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(catcher.Boxes().size(), size_t(2));
    }

    // An exception thrown straight out of an event function is caught by the
    // application object's guard around event delivery.
    void exceptionOutOfAnEventIsShown()
    {
        struct Throwing : QObject {
            bool event(QEvent* e) override
            {
                // Only the User event throws; everything else takes the normal path, so other
                // events sent to the object cannot add boxes to the count.
                if (e->type() == QEvent::User)
                    throw Exception("Resource TForm1 not found");
                return QObject::event(e);
            }
        } receiver;
        ErrorBoxCatcher catcher;
        // The event can live on the stack because sendEvent delivers it before returning and does
        // not take ownership, unlike postEvent.
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&receiver, &event);
        QCOMPARE(catcher.Boxes().size(), size_t(1));
        QCOMPARE(catcher.Boxes().front().text, QStringLiteral("Resource TForm1 not found."));
    }

    // A failure while the main window is built is shown once; the window
    // never appears and the program ends with 0.
    void failureWhileBuildingEndsTheProgram()
    {
        // The pointer's type tells RunProgram which window to build.
        FailingForm* form = nullptr;
        ErrorBoxCatcher catcher;
        QCOMPARE(TApplication::Instance()->RunProgram(form), 0);
        QCOMPARE(catcher.Boxes().size(), size_t(1));
        QCOMPARE(catcher.Boxes().front().text,
                 QStringLiteral("Error reading Timer1.OnTimer: Not enough timers available."));
        // Message boxes are exempt, so the check fails only for some other window that is still
        // visible.
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || window->inherits("QMessageBox"), qPrintable(window->objectName()));
    }

    // Closing the main window ends the loop and the program with 0.
    void closingTheWindowEndsTheProgram()
    {
        QWidget* form = nullptr;
        // The lambda captures the pointer by reference because it is still null here; RunProgram
        // stores the window in it. The timer can fire only when events are processed, and by then
        // the pointer has to be set.
        QTimer::singleShot(0, [&] { form->close(); });
        QCOMPARE(TApplication::Instance()->RunProgram(form), 0);
        QVERIFY(form != nullptr);
        // The window is read after RunProgram has returned, so it must outlive that call.
        QVERIFY(!form->isVisible());
    }

    // SIGTERM and SIGINT take the path of a close of the main window: the
    // window is closed, the loop ends and the entry returns 0.
    void terminationSignalsCloseTheWindow_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void terminationSignalsCloseTheWindow()
    {
        QFETCH(int, signal);
        ClosingCountingForm* form = nullptr;
        // The delay gives RunProgram time to build the window and start its loop. A signal raised
        // while its default action is still in force would end the whole test process instead of
        // closing the window.
        QTimer::singleShot(20, [signal] { std::raise(signal); });
        QCOMPARE(TApplication::Instance()->RunProgram(form), 0);
        QVERIFY(form != nullptr);
        // Exactly one close event is expected: the way out of the loop must not close the window a
        // second time.
        QCOMPARE(form->closes, 1);
        QVERIFY(!form->isVisible());
    }

    // Markup in a message (a file name, say) is shown as it is, never
    // interpreted.
    void messageIsPlainText()
    {
        ErrorBoxCatcher catcher;
        TApplication::Guarded([] { throw Exception("<b>song</b>.mp3 cannot be played"); });
        QCOMPARE(catcher.Boxes().size(), size_t(1));
        // The text alone would not show a mistake, since the box returns the same string whether
        // or not it renders the tags. With the automatic format, Qt would take this message for
        // rich text.
        QCOMPARE(catcher.Boxes().front().textFormat, Qt::PlainText);
        QCOMPARE(catcher.Boxes().front().text, QStringLiteral("<b>song</b>.mp3 cannot be played."));
    }

    // A message far taller than the screen (a path of 4,109 characters)
    // keeps its text, and the box with its OK button fits the screen.
    void longMessageFitsTheScreen()
    {
        QString path;
        // Each piece carries the length so far, giving /folder0/folder8/folder16 and so on. The
        // pieces differ, and the slashes between them make this a long path of short names, unlike
        // the unbroken name tested further down.
        while (path.size() < 4090)
            path += QStringLiteral("/folder%1").arg(path.size());
        const QString message = QStringLiteral("Cannot play %1/song.mp3").arg(path);
        QRect box;
        QRect ok;
        QRect screen;
        // The geometry has to be read while the box is open, so it is copied out here for the
        // checks that follow the action.
        ErrorBoxCatcher catcher([&] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box = shown->frameGeometry();
            QAbstractButton* button = shown->button(QMessageBox::Ok);
            // A widget's own position is relative to its parent, so the button's corner is mapped
            // to screen coordinates before it is compared with the screen.
            ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            screen = shown->screen()->availableGeometry();
        });
        TApplication::Guarded([&] { throw Exception(message.toStdString()); });
        // This check comes first because the rectangles are filled only when a box was caught;
        // without one they would still be empty.
        QCOMPARE(catcher.Boxes().size(), size_t(1));
        QCOMPARE(catcher.Boxes().front().text, message + ".");
        QVERIFY2(screen.contains(box), qPrintable(QString("box %1,%2 %3x%4 on a screen %5x%6")
            .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
            .arg(screen.width()).arg(screen.height())));
        QVERIFY(screen.contains(ok));
    }

    void longUnbrokenNameIsWrapped_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("300 characters") << 300;
        QTest::newRow("2,000 characters") << 2000;
        QTest::newRow("4,000 characters") << 4000;
    }

    // A name with no space or other place to break a line at is wrapped
    // anywhere: the message's label has all the width its text needs and
    // the height that takes, and the box with its OK button fits the screen.
    void longUnbrokenNameIsWrapped()
    {
        QFETCH(int, length);
        // The message already ends in a period, so the box shows it unchanged and the label can be
        // found by comparing with the message itself.
        const QString message = QStringLiteral("The file \"%1.wav\" was not found.").arg(QString(length, u'n'));
        QRect box;
        QRect ok;
        QRect screen;
        QSize label;
        QSize needed;
        ErrorBoxCatcher catcher([&] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box = shown->frameGeometry();
            QAbstractButton* button = shown->button(QMessageBox::Ok);
            ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            screen = shown->screen()->availableGeometry();
            // The label that shows the message.
            const QLabel* text = nullptr;
            // A message box can hold other labels, such as the one for its icon, so the label is
            // picked by its text.
            for (const QLabel* candidate : shown->findChildren<QLabel*>())
                if (candidate->isVisible() && candidate->text() == message)
                    text = candidate;
            // On failure this returns from the lambda only. The catcher still goes on to press OK,
            // so the test does not hang on an open box.
            QVERIFY(text);
            label = text->size();
            // The height is asked for at the width the label really has, since wrapped text grows
            // taller as it gets narrower. A label too small in either direction would cut the text
            // off.
            needed = QSize(text->minimumSizeHint().width(), text->heightForWidth(label.width()));
        });
        TApplication::Guarded([&] { throw Exception(message.toStdString()); });
        QCOMPARE(catcher.Boxes().size(), size_t(1));
        QCOMPARE(catcher.Boxes().front().text, message);
        QVERIFY2(needed.width() <= label.width() && needed.height() <= label.height(),
                 qPrintable(QString("the text needs %1x%2, its label is %3x%4")
                                .arg(needed.width()).arg(needed.height()).arg(label.width()).arg(label.height())));
        QVERIFY2(screen.contains(box), qPrintable(QString("box %1,%2 %3x%4 on a screen %5x%6")
            .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
            .arg(screen.width()).arg(screen.height())));
        QVERIFY(screen.contains(ok));
    }
};

// The macro's main creates and initializes the application object before the test object, so
// TApplication::Instance() can be used in every test.
DESKTRIO_TEST_MAIN(ShellTest)
#include "ShellTest.moc"
