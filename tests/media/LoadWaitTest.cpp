// The wait while "Open File" loads a file, in the real window on an X display
// of the test's own, with a playlist whose segment is on a loopback HTTP
// server that is slow to answer or never does. The window takes no input
// meanwhile: a click on a key is dropped, whether the load then fails or
// succeeds. A close of the window, as a window manager sends it, ends the
// program at once, the load abandoned and no box shown.

#include "MediaFixtures.h"

#include "mainwindow/Unit1.h"
#include "media/MediaDevice.h"
#include "media/TMediaPlayer.h"
#include "media/TOpenDialog.h"
#include "tests/support/ClickKeys.h"
#include "tests/support/DesktrioTestMain.h"
#include "tests/support/ErrorBoxCatcher.h"
#include "tests/support/XClicks.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>

using PlayState = TMediaPlayer::PlayState;

namespace {

// Stands in for the user in the file dialog: confirms name.
class ConfirmingDialog : public TOpenDialog {
public:
    ConfirmingDialog(QString name, QObject* parent) : TOpenDialog(parent), name_(std::move(name)) {}

    bool Execute() override
    {
        SetFileName(name_);
        return true;
    }

private:
    QString name_;
};

// Asks the window to close, as a window manager does for its close box:
// WM_DELETE_WINDOW, sent by another X client.
void SendClose(const QWidget& window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, false, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // A round trip: the server has taken the message before the connection
    // goes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

// Whether bar is waiting for a file to load: the device is made, and not yet
// the bar's.
bool Loading(const TMediaPlayer& bar)
{
    return bar.findChild<MediaDevice*>() && bar.State() == PlayState::NoDevice;
}

// Once bar is loading, runs duringLoad on the window's event loop.
void WhenLoading(TMediaPlayer& bar, std::function<void()> duringLoad)
{
    auto* poll = new QTimer(&bar);
    QObject::connect(poll, &QTimer::timeout, &bar, [poll, &bar, duringLoad = std::move(duringLoad)] {
        if (!Loading(bar))
            return;
        poll->deleteLater();
        poll->stop();
        duringLoad();
    });
    poll->start(5);
}

} // namespace

class LoadWaitTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    XClicks clicks_;

    // A key of the window clicked by the X server, as a user clicks it.
    void ClickKey(TForm1& form, QChar key)
    {
        const TButton* button = KeyFor(form, key);
        const QPoint centre = button->mapToGlobal(button->rect().center());
        clicks_.Click(centre.x(), centre.y());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "run it on an X display");
        QVERIFY(dir_.isValid());
        QVERIFY(clicks_.Open());
    }

    void inputIsDropped_data()
    {
        QTest::addColumn<QByteArray>("segment");
        QTest::addColumn<bool>("loads");
        QByteArray garbage(20000, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<char>((i * 7919) % 251);
        QTest::newRow("load that fails") << garbage << false;
        QTest::newRow("load that succeeds") << ToneWav(3000) << true;
    }

    // A key clicked while the segment is on its way: nothing is typed,
    // neither during the load nor after it.
    void inputIsDropped()
    {
        QFETCH(QByteArray, segment);
        QFETCH(bool, loads);
        LoopbackHttpServer server(segment);
        server.SetPace(1500, 0);
        const QString playlist = WriteFile(dir_.filePath("slow.m3u8"), OneSegmentPlaylist(server.Url("slow"), 3));
        TForm1 form;
        form.OpenDialog1 = new ConfirmingDialog(playlist, &form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TMediaPlayer& bar = *form.MediaPlayer1;
        bool clickedWhileLoading = false;
        WhenLoading(bar, [&] {
            ClickKey(form, '7');
            // The click reaches the window while the load still waits.
            QTimer::singleShot(300, &form, [&] { clickedWhileLoading = Loading(bar) && server.Served() == 0; });
        });
        ErrorBoxCatcher boxes;

        QTest::mouseClick(form.btnStart, Qt::LeftButton);
        QVERIFY(clickedWhileLoading);
        QCOMPARE(bar.State(), loads ? PlayState::Stopped : PlayState::NoDevice);
        QCOMPARE(boxes.Boxes().size(), loads ? size_t(0) : size_t(1));
        // Input held back would come now.
        QTest::qWait(300);
        QCOMPARE(form.Edit1->text(), QString("0"));
        // The window takes input again.
        ClickKey(form, '7');
        QTRY_COMPARE(form.Edit1->text(), QString("7"));
    }

    void closeEndsTheProgram_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("load that fails") << false;
        QTest::newRow("load that succeeds") << true;
    }

    // The window closed while the segment is on its way: the event loop
    // ends at once, before the server answers or the load gives up, with no
    // box shown and nothing opened.
    void closeEndsTheProgram()
    {
        QFETCH(bool, answers);
        LoopbackHttpServer server(ToneWav(3000));
        if (answers)
            server.SetPace(5000, 0);
        else
            server.SetAnswer(LoopbackHttpServer::Answer::Silence);
        const QString playlist = WriteFile(dir_.filePath("slow.m3u8"), OneSegmentPlaylist(server.Url("slow"), 3));
        TForm1 form;
        form.OpenDialog1 = new ConfirmingDialog(playlist, &form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TMediaPlayer& bar = *form.MediaPlayer1;
        QElapsedTimer sinceClose;
        WhenLoading(bar, [&] {
            ClickKey(form, '7');
            QTimer::singleShot(300, &form, [&] {
                sinceClose.start();
                SendClose(form);
            });
        });
        ErrorBoxCatcher boxes;
        // Should the close be lost, the test ends the loop itself, later.
        QTimer rescue;
        rescue.setSingleShot(true);
        connect(&rescue, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
        rescue.start(30000);

        QTimer::singleShot(0, &form, [&form] { QTest::mouseClick(form.btnStart, Qt::LeftButton); });
        const int ended = QCoreApplication::exec();
        const qint64 took = sinceClose.isValid() ? sinceClose.elapsed() : -1;
        QCOMPARE(ended, 0);
        // Long before the load would give up (10 s).
        QVERIFY2(took >= 0 && took < 5000, qPrintable(QString("ended %1 ms after the close").arg(took)));
        QCOMPARE(server.Served(), 0);
        QCOMPARE(boxes.Boxes().size(), size_t(0));
        QVERIFY(!form.isVisible());
        QCOMPARE(bar.State(), PlayState::NoDevice);
        QCOMPARE(form.Edit1->text(), QString("0"));
    }
};

DESKTRIO_TEST_MAIN(LoadWaitTest)
#include "LoadWaitTest.moc"
