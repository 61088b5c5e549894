// SPDX-License-Identifier: MIT
// The pool's heartbeat, which keeps a window painting while a load runs on the pool.
#include "workerpool.h"

#include <QTest>

#include <chrono>
#include <thread>

class TestWorkerPool : public QObject
{
    Q_OBJECT

private slots:
    void heartbeatKeepsBeating_data();
    void heartbeatKeepsBeating();
};

void TestWorkerPool::heartbeatKeepsBeating_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("pieceMs");

    // Both take at least 200 ms, ten beat intervals.
    QTest::newRow("one long job") << 1 << 200;
    // Each job ends well before a beat is due: the time must run on from job to job.
    QTest::newRow("many short jobs") << 50 << 4;
}

void TestWorkerPool::heartbeatKeepsBeating()
{
    QFETCH(int, jobs);
    QFETCH(int, pieceMs);

    WorkerPool pool(4);
    int beats = 0;
    const std::thread::id caller = std::this_thread::get_id();
    bool beatElsewhere = false;
    {
        const WorkerPool::Heartbeat heartbeat(
            pool,
            [&] {
                ++beats;
                beatElsewhere |= std::this_thread::get_id() != caller;
            },
            20);
        for (int job = 0; job < jobs; ++job) {
            pool.run(1, [&](std::size_t) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pieceMs));
            });
        }
    }
    // Sleeping only ever takes longer, so a slow machine beats more, never fewer.
    QVERIFY2(beats >= 5, qPrintable(QStringLiteral("%1 beats").arg(beats)));
    QVERIFY(!beatElsewhere);
}

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"
