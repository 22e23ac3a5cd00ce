// An engine thread stuck in a call, as one is when the engine waits on a hung
// mount or a pipe without a writer: closing it holds the GUI thread no longer
// than its bound, timers go on meanwhile, and the thread and what it holds are
// freed once the call returns, also when that is after the program's last wait.

#include "media/EngineThread.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSemaphore>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

class EngineThreadTest : public QObject {
    Q_OBJECT

private slots:
    void callsRunInOrderOnTheThreadAndTheEndCleansUpThere()
    {
        auto* thread = new EngineThread(nullptr);
        QStringList calls;
        QThread* ranOn = nullptr;
        QThread* cleanedOn = nullptr;
        thread->AtEnd([&] { cleanedOn = QThread::currentThread(); });
        thread->start();
        QSignalSpy answers(thread, &EngineThread::Answered);
        thread->Post([&] { calls << "first"; });
        thread->Post([&] {
            calls << "second";
            ranOn = QThread::currentThread();
        });
        QTRY_COMPARE(answers.size(), 2);
        QCOMPARE(calls, QStringList({"first", "second"}));
        QCOMPARE(ranOn, thread);

        RetireEngine(thread, 5s);
        QCOMPARE(cleanedOn, static_cast<QThread*>(thread));
        QCOMPARE(PendingEngineTeardowns(), 0);
    }

    void stuckThreadHoldsTheCloseOnlyForItsBound()
    {
        auto* thread = new EngineThread(nullptr);
        QSemaphore stuck;
        QSemaphore entered;
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> watch = held;
        thread->AtEnd([held = std::move(held)] {});
        thread->start();
        thread->Post([&] {
            entered.release();
            stuck.acquire();
        });
        QVERIFY(entered.tryAcquire(1, 5000));

        int ticks = 0;
        QTimer ticking;
        connect(&ticking, &QTimer::timeout, this, [&] { ++ticks; });
        ticking.start(10);
        QElapsedTimer closing;
        closing.start();
        RetireEngine(thread, 300ms);
        const qint64 heldFor = closing.elapsed();
        ticking.stop();

        QVERIFY2(heldFor < 3000, qPrintable(QString::number(heldFor)));
        QVERIFY(ticks > 0);
        QCOMPARE(PendingEngineTeardowns(), 1);
        QVERIFY(!watch.expired());

        // The program's last wait leaves it behind too.
        AwaitRetiredEngines(100ms);
        QCOMPARE(PendingEngineTeardowns(), 1);

        stuck.release();
        QTRY_COMPARE(PendingEngineTeardowns(), 0);
        QVERIFY(watch.expired());
    }
};

QTEST_GUILESS_MAIN(EngineThreadTest)
#include "EngineThreadTest.moc"
