// SPDX-License-Identifier: MIT
// A load on a thread of its own: it begins at once, goes on while its caller's callback
// runs, and ends as the same load on the calling thread would.
#include "backgroundload.h"
#include "collation.h"
#include "indexloader.h"
#include "indexreader_testing.h"
#include "workerpool.h"

#include <QDir>
#include <QLocale>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "coresupport.h"
#include "testsupport.h"

class TestBackgroundLoad : public QObject
{
    Q_OBJECT

private slots:
    void beginsAtOnce();
    void aLoadBesideTheCallerGoesOnWhileItWaits();
    void aLoadBesideTheCallerFailsAsItWould_data();
    void aLoadBesideTheCallerFailsAsItWould();
    void aCallbackThatThrowsOutlivesNoLoad();
};

namespace {

QByteArray numberedIndex(int lines)
{
    QByteArray bytes;
    for (int line = 0; line < lines; ++line)
        bytes += "img_" + QByteArray::number(line % 977) + ".img:tex_" + QByteArray::number(line)
            + '\n';
    return bytes;
}

} // namespace

void TestBackgroundLoad::beginsAtOnce()
{
    // The load reads its file before anyone waits for it: the window is built meanwhile.
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("index.txt"), numberedIndex(200000));
    const Collation collation(QLocale::c());
    WorkerPool pool(2);
    QSemaphore read;
    IndexReadOptions options;
    IndexReadTesting::setAfterPiece(options, [&](qint64) { read.release(); });
    BackgroundLoad load(path, collation, pool, options);
    QVERIFY(read.tryAcquire(1, 10000));
    const IndexLoadResult result = load.wait([](double) {}, 1);
    QVERIFY(result.ok());
    QCOMPARE(result.lines->size(), 200000);
}

void TestBackgroundLoad::aLoadBesideTheCallerGoesOnWhileItWaits()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("index.txt"), numberedIndex(200000));
    const Collation collation(QLocale::c());
    WorkerPool pool(2);
    IndexReadOptions options;
    // The load holds its first piece until the caller's callback has seen it, which a load
    // that runs the callback on its own thread never lets happen.
    QSemaphore pieceHeld;
    QSemaphore callerSawIt;
    std::atomic<bool> firstPiece {true};
    std::atomic<bool> callerCameWhileHeld {false};
    IndexReadTesting::setAfterPiece(options, [&](qint64) {
        if (!firstPiece.exchange(false))
            return;
        pieceHeld.release();
        callerCameWhileHeld = callerSawIt.tryAcquire(1, 10000);
    });
    const std::thread::id caller = std::this_thread::get_id();
    bool calledElsewhere = false;
    const auto waiting = [&](double) {
        if (pieceHeld.tryAcquire())
            callerSawIt.release();
        calledElsewhere = calledElsewhere || std::this_thread::get_id() != caller;
    };
    const IndexLoadResult beside = BackgroundLoad(path, collation, pool, options).wait(waiting, 1);
    QVERIFY(callerCameWhileHeld);
    QVERIFY(!calledElsewhere);
    QVERIFY(beside.ok());
    const IndexLoadResult here = loadIndexFile(path, collation, pool);
    QCOMPARE(storeLines(*beside.lines), storeLines(*here.lines));
    QCOMPARE(orderOf(*beside.lines, 1), orderOf(*here.lines, 1));
}

void TestBackgroundLoad::aLoadBesideTheCallerFailsAsItWould_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("memoryLimit");
    QTest::addColumn<IndexReadError>("error");
    QTest::newRow("no such file") << "missing.txt" << qint64(-1) << IndexReadError::NotFound;
    QTest::newRow("a folder") << "folder" << qint64(-1) << IndexReadError::NotARegularFile;
    QTest::newRow("more than memory holds")
        << "index.txt" << qint64(1000) << IndexReadError::TooLarge;
}

void TestBackgroundLoad::aLoadBesideTheCallerFailsAsItWould()
{
    QFETCH(QString, name);
    QFETCH(qint64, memoryLimit);
    QFETCH(IndexReadError, error);
    QTemporaryDir dir;
    writeFile(dir.filePath("index.txt"), numberedIndex(1000));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const Collation collation(QLocale::c());
    WorkerPool pool(2);
    IndexReadOptions options;
    options.memoryLimit = memoryLimit;
    const IndexLoadResult result
        = BackgroundLoad(dir.filePath(name), collation, pool, options).wait([](double) {}, 1);
    QCOMPARE(result.error, error);
    QVERIFY(!result.lines);
}

void TestBackgroundLoad::aCallbackThatThrowsOutlivesNoLoad()
{
    // The load's thread is done before the load goes: one left running would end the
    // process.
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("index.txt"), numberedIndex(50000));
    const Collation collation(QLocale::c());
    WorkerPool pool(2);
    BackgroundLoad load(path, collation, pool);
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error, load.wait([](double) { throw std::runtime_error("paint failed"); }, 1));
}

QTEST_GUILESS_MAIN(TestBackgroundLoad)
#include "tst_backgroundload.moc"
