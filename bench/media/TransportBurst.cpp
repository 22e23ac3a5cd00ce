// How the window answers a burst of Step and Back clicks on a video, as a
// user's clicks arrive: made by the X server (XClicks), 10 ms apart, while
// the window does whatever it does. After the last click a calculator key is
// clicked at once, and the time from the last click to the key's digit in the
// display is the figure: the goal is at most 50 ms. The baseline is the same
// key clicked on the idle window. Also printed: the longest gap between two
// ticks of the clock's timer during the burst, and whether the position ends
// where the clicks lead.
//
//   tests/support/run-on-display x11 build/release/bench/media/transport_burst [CLICKS] [ROUNDS]
//
// The video is written for the run: 640 x 360 motion JPEG, 10 s at 25 frames
// a second. It plays through the system's GStreamer plugins, as users have
// them, not a test suite's set. Step moves a tenth of the length forward, Back a tenth backward.

#include "tests/support/XClicks.h"

#include "mainwindow/Unit1.h"
#include "media/TMediaPlayer.h"
#include "media/VideoWindow.h"
#include "shell/TApplication.h"
#include "tests/media/MediaFixtures.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kSpacing{10};
constexpr std::chrono::milliseconds kGoal{50};

QPoint CentreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

QAbstractButton* BarButton(const TMediaPlayer& bar, const QString& name)
{
    for (QAbstractButton* button : bar.findChildren<QAbstractButton*>())
        if (button->accessibleName() == name)
            return button;
    qFatal("no %s button", qPrintable(name));
}

double Ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Runs the event loop until the display changes; returns when it did.
Clock::time_point WaitForDisplayChange(QLineEdit& display)
{
    Clock::time_point changed{};
    QEventLoop loop;
    QObject::connect(&display, &QLineEdit::textChanged, &loop, [&] {
        changed = Clock::now();
        loop.quit();
    });
    QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
    loop.exec();
    return changed;
}

struct Round {
    double answerMs = 0;      // last click to the digit in the display
    double idleAnswerMs = 0;  // the same key on the idle window
    double longestTickGapMs = 0;
    qint64 position = 0;
    qint64 expected = 0;
};

} // namespace

int main(int argc, char** argv)
{
    for (const char* name : {"GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_PATH_1_0", "GST_REGISTRY_1_0"})
        unsetenv(name);
    TApplication application(argc, argv);
    application.Initialize();
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    XClicks injector;
    if (!injector.Open()) {
        std::fprintf(stderr, "needs an X display with XTEST: run it under tests/support/run-on-display x11\n");
        return 2;
    }

    QTemporaryDir folder;
    const QString video = WriteFile(folder.filePath("video.avi"), MotionJpegAvi({640, 360}, 250, 25));

    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window did not show");
    TMediaPlayer& bar = *form.MediaPlayer1;
    bar.SetFileName(video);
    bar.Open();
    // Beside the window, not over its keys: with no window manager on the
    // display, every window opens at its top left corner.
    if (auto* pictures = bar.findChild<VideoWindow*>())
        pictures->move(form.frameGeometry().right() + 10, 0);
    QTest::qWait(500);  // the video window shows and settles
    form.activateWindow();

    const QPoint step = CentreOf(BarButton(bar, "Step"));
    const QPoint back = CentreOf(BarButton(bar, "Back"));
    const QPoint key = CentreOf(form.findChild<QAbstractButton*>("Button7"));
    auto* clear = form.findChild<QAbstractButton*>("Button16");
    QLineEdit& display = *form.Edit1;
    const qint64 length = bar.Length();

    QElapsedTimer sinceTick;
    double longestGap = 0;
    QObject::connect(form.Timer1, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, static_cast<double>(sinceTick.restart()));
    });

    std::mt19937 random(12);  // the same clicks every run
    std::vector<Round> results;
    for (int round = 0; round < rounds; ++round) {
        bar.Prev();
        QTest::mouseClick(clear, Qt::LeftButton);
        QTest::qWait(300);
        Round result;

        // The baseline: the key alone on the idle window.
        Clock::time_point clicked{};
        std::thread idle([&] {
            clicked = Clock::now();
            injector.Click(key.x(), key.y());
        });
        const Clock::time_point idleChange = WaitForDisplayChange(display);
        idle.join();
        result.idleAnswerMs = Ms(idleChange - clicked);
        QTest::qWait(300);

        // Step about twice as often as Back, so that the position wanders
        // over the whole length, wraps at the end and stops at the start.
        std::vector<bool> steps(static_cast<size_t>(clicks));
        std::bernoulli_distribution stepOdds(0.65);
        qint64 expected = bar.Position();
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i] = stepOdds(random);
            if (steps[i]) {
                const qint64 from = expected >= length ? 0 : expected;
                expected = std::min(from + length / 10, length);
            } else {
                expected = std::max<qint64>(expected - length / 10, 0);
            }
        }
        result.expected = expected;

        Clock::time_point lastClick{};
        longestGap = 0;
        sinceTick.start();
        std::thread burst([&] {
            const Clock::time_point start = Clock::now();
            for (size_t i = 0; i < steps.size(); ++i) {
                std::this_thread::sleep_until(start + kSpacing * static_cast<int>(i));
                const QPoint at = steps[i] ? step : back;
                injector.Click(at.x(), at.y());
            }
            lastClick = Clock::now();
            injector.Click(key.x(), key.y());
        });
        const Clock::time_point change = WaitForDisplayChange(display);
        burst.join();
        result.longestTickGapMs = std::max(longestGap, static_cast<double>(sinceTick.elapsed()));
        result.answerMs = Ms(change - lastClick);
        QTest::qWait(1000);  // the engine settles
        result.position = bar.Position();
        results.push_back(result);
        std::printf("round %d: key answered %.1f ms after the last of %d clicks (idle window: %.1f ms); "
                    "longest clock gap %.0f ms; position %lld, clicks lead to %lld: %s\n",
                    round + 1, result.answerMs, clicks, result.idleAnswerMs, result.longestTickGapMs,
                    static_cast<long long>(result.position), static_cast<long long>(result.expected),
                    result.position == result.expected ? "same" : "DIFFERENT");
    }

    const auto median = [&results](double Round::*field) {
        std::vector<double> values;
        for (const Round& round : results)
            values.push_back(round.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double answer = median(&Round::answerMs);
    const double idle = median(&Round::idleAnswerMs);
    const bool positionsRight = std::all_of(results.begin(), results.end(),
                                            [](const Round& round) { return round.position == round.expected; });
    std::printf("median over %d rounds: after the burst %.1f ms, idle %.1f ms, ratio %.2f; goal <= %lld ms: %s; "
                "positions %s\n",
                rounds, answer, idle, idle > 0 ? answer / idle : 0.0, static_cast<long long>(kGoal.count()),
                answer <= kGoal.count() ? "met" : "NOT MET", positionsRight ? "all right" : "WRONG");
    return answer <= kGoal.count() && positionsRight ? 0 : 1;
}
