// The main window as assistive technology meets it through QAccessible: the
// keys are named by what they do and can be pressed, the clock reads as one
// time, the display is named and its text is readable, the labels that show
// information are named by that information, the media player is part of the
// tree, and the error box's message can be read.

#include "calculator/Exception.h"
#include "mainwindow/Unit1.h"
#include "shell/TApplication.h"
#include "shell/TLabel.h"
#include "tests/support/DesktrioTestMain.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTime>
#include <QTimer>

#include <functional>

namespace {

// The interfaces below `root` in the accessibility tree, depth first.
void Walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit)
{
    visit(root);
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* child = root->child(i))
            Walk(child, visit);
    }
}

// Whether `object` is reached from the window by walking its accessible
// children, as a screen reader explores it.
bool ReachableFrom(QWidget& window, const QObject* object)
{
    bool found = false;
    Walk(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* iface) {
        found = found || iface->object() == object;
    });
    return found;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Each key is a push button that shows its caption and is named by what
    // it does: a digit by its digit, a symbol by its word; pressing it through
    // its accessible action is the same as a click.
    void keysAreNamedByWhatTheyDo_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("displayAfterPress");  // empty: not pressed here
        const struct {
            const char* key;
            const char* caption;
            const char* name;
            const char* display;
        } keys[] = {
            {"Button1", "1", "1", "1"},          {"Button2", "2", "2", "2"},         {"Button3", "3", "3", "3"},
            {"Button4", "4", "4", "4"},          {"Button5", "5", "5", "5"},         {"Button6", "6", "6", "6"},
            {"Button7", "7", "7", "7"},          {"Button8", "8", "8", "8"},         {"Button9", "9", "9", "9"},
            {"Button10", "0", "0", "0"},         {"Button11", ".", "Point", "0."},   {"Button12", "+", "Plus", ""},
            {"Button13", "-", "Minus", ""},      {"Button14", "*", "Times", ""},     {"Button15", "/", "Divide", ""},
            {"Button16", "C", "Clear", "0"},     {"Button17", "=", "Equals", ""},
            {"btnStart", "Open File", "Open File", ""},
        };
        for (const auto& k : keys)
            QTest::newRow(k.key) << QString::fromLatin1(k.key) << QString::fromLatin1(k.caption)
                                 << QString::fromLatin1(k.name) << QString::fromLatin1(k.display);
    }

    void keysAreNamedByWhatTheyDo()
    {
        QFETCH(QString, key);
        QFETCH(QString, caption);
        QFETCH(QString, name);
        QFETCH(QString, displayAfterPress);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* button = form.findChild<QAbstractButton*>(key);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(!iface->state().disabled);
        QVERIFY(ReachableFrom(form, button));

        QAccessibleActionInterface* actions = iface->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        if (displayAfterPress.isEmpty())
            return;
        // The press is animated: the click follows a moment later. Waited for
        // with qWaitFor rather than QTRY_COMPARE, whose expansion in Qt 6.8
        // narrows its timeout to int where -Wconversion sees it.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY2(QTest::qWaitFor([&] { return form.Edit1->text() == displayAfterPress; }, 5000),
                 qPrintable(form.Edit1->text()));
    }

    // A disabled operator key says so and cannot be pressed.
    void disabledKeyCannotBePressed()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.Button12, Qt::LeftButton);
        QAccessibleInterface* minus = QAccessible::queryAccessibleInterface(form.Button13);
        QVERIFY(minus->state().disabled);
        minus->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(200);
        QCOMPARE(form.Label3->text(), QStringLiteral("+"));
    }

    // The clock panel is one readout, named by the time it shows; a changed
    // caption changes the name at once.
    void clockReadsAsOneTime()
    {
        TForm1 form;
        form.Timer1->stop();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QAccessibleInterface* clock = QAccessible::queryAccessibleInterface(form.Panel2);
        QVERIFY(clock);
        QVERIFY(ReachableFrom(form, form.Panel2));
        QCOMPARE(clock->role(), QAccessible::StaticText);
        QCOMPARE(clock->text(QAccessible::Name), QStringLiteral("Current Time: 00:00:00 AM"));
        const struct {
            QTime time;
            const char* name;
        } times[] = {
            {QTime(15, 7, 45), "Current Time: 3:07:45 PM"},
            {QTime(12, 30, 5), "Current Time: 0:30:05 AM"},
            {QTime(23, 59, 59), "Current Time: 11:59:59 PM"},
            {QTime(0, 0, 0), "Current Time: 0:00:00 AM"},
        };
        for (const auto& t : times) {
            form.SetTimeSource([&] { return t.time; });
            form.Timer1Timer(form.Timer1);
            QCOMPARE(clock->text(QAccessible::Name), QString::fromLatin1(t.name));
        }
    }

    // With no screen reader listening, a new time costs nothing beyond the
    // captions: no name is composed and no event sent for the clock. (That
    // a listening one hears of each new time, and only then, is checked over
    // the accessibility bus.)
    void clockIsQuietWithoutAScreenReader()
    {
        TForm1 form;
        form.Timer1->stop();
        QTime now(9, 5, 3);
        form.SetTimeSource([&] { return now; });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!QAccessible::isActive());

        static int announced = 0;
        static QObject* clock = nullptr;
        announced = 0;
        clock = form.Panel2;
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->object() == clock)
                ++announced;
        });
        for (int second = 0; second < 5; ++second) {
            form.Timer1Timer(form.Timer1);
            now = now.addSecs(1);
        }
        QAccessible::installUpdateHandler(previous);
        QCOMPARE(form.Label7->text(), QStringLiteral("7"));
        QCOMPARE(announced, 0);
    }

    // The display is named "Display"; its text, read-only, is its value and
    // is readable through the text interface.
    void displayIsNamedAndReadable()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QAccessibleInterface* display = QAccessible::queryAccessibleInterface(form.Edit1);
        QVERIFY(display);
        QCOMPARE(display->text(QAccessible::Name), QStringLiteral("Display"));
        QCOMPARE(display->role(), QAccessible::EditableText);
        QVERIFY(display->state().readOnly);
        QVERIFY(display->state().focusable);
        QCOMPARE(display->text(QAccessible::Value), QStringLiteral("0"));

        for (QAbstractButton* key : {form.Button7, form.Button11, form.Button5})
            QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(display->text(QAccessible::Value), QStringLiteral("7.5"));
        QAccessibleTextInterface* text = display->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 3);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("7.5"));
    }

    // A label whose text is the information is named by that text, so a new
    // caption is a new name (Qt announces it as such only while no fixed
    // accessible name hides the text); what the text means is its
    // description.
    void informationLabelsAreNamedByTheirText_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("initialText");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("newText");
        QTest::newRow("Label3") << "Label3" << "" << "Pending operator" << "+";
        QTest::newRow("Label2") << "Label2" << "AM" << "AM or PM" << "PM";
        QTest::newRow("Label5") << "Label5" << "00" << "Hour" << "7";
        QTest::newRow("Label6") << "Label6" << "00" << "Minute" << "59";
        QTest::newRow("Label7") << "Label7" << "00" << "Second" << "1";
    }

    void informationLabelsAreNamedByTheirText()
    {
        QFETCH(QString, label);
        QFETCH(QString, initialText);
        QFETCH(QString, description);
        QFETCH(QString, newText);
        TForm1 form;
        // The clock would put the time into its labels at its first tick.
        form.Timer1->stop();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* widget = form.findChild<TLabel*>(label);
        QVERIFY(widget);
        QVERIFY(ReachableFrom(form, widget));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::StaticText);
        QCOMPARE(iface->text(QAccessible::Name), initialText);
        QCOMPARE(iface->text(QAccessible::Description), description);

        widget->SetCaption(newText);
        QCOMPARE(iface->text(QAccessible::Name), newText);
        QCOMPARE(iface->text(QAccessible::Description), description);
    }

    // The transport bar is in the tree, below the window, and can take the
    // focus; its buttons are its own business.
    void mediaPlayerIsInTheTree()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(ReachableFrom(form, form.MediaPlayer1));
        QAccessibleInterface* player = QAccessible::queryAccessibleInterface(form.MediaPlayer1);
        QVERIFY(player);
        QVERIFY(player->parent());
        QCOMPARE(player->parent()->object(), &form);
        QVERIFY(player->state().focusable);
        QVERIFY(!player->state().invisible);
    }

    // A failure's box is an alert; its message is a text in it that reads as
    // shown, and its one button is "OK".
    void errorBoxMessageIsReadable()
    {
        const QString message = QStringLiteral("Floating point division by zero.");
        QStringList texts;
        QStringList buttons;
        QAccessible::Role role = QAccessible::NoRole;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
            role = iface->role();
            Walk(iface, [&](QAccessibleInterface* node) {
                if (node->role() == QAccessible::StaticText && !node->text(QAccessible::Name).isEmpty())
                    texts << node->text(QAccessible::Name);
                if (node->role() == QAccessible::Button)
                    buttons << node->text(QAccessible::Name);
            });
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
        TApplication::Guarded([] { throw Exception("Floating point division by zero"); });

        QCOMPARE(role, QAccessible::AlertMessage);
        QVERIFY2(texts.contains(message), qPrintable(texts.join(u'|')));
        QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
    }
};

DESKTRIO_TEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
