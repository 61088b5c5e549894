// SPDX-License-Identifier: MIT
// Writing a table through places, and reading another back, region by region, against the
// plain loops.
#include "ranking/parallel.h"
#include "ranking/regioncopy.h"
#include "unitarray.h"
#include "workerpool.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace ranking;

namespace {

// Checks scatterThrough and scatterThenGather against simple single-threaded loops on random data.
// Each data row chooses the item count, the region shift, the number of threads and which of the
// two calls to make. The test shuffles the places, works out the expected tables first, then runs
// the call on a worker pool and compares the whole result.
UnitArray<quint32> randomTable(QRandomGenerator &random, size_t items)
{
    UnitArray<quint32> table(items);
    for (quint32 &item : table)
        item = random.generate();
    return table;
}

// Each of [0, count) once, in a random order.
UnitArray<quint32> shuffled(QRandomGenerator &random, size_t count)
{
    UnitArray<quint32> places(count);
    std::iota(places.begin(), places.end(), quint32(0));
    // Swaps each place, from the last down, with one at or before it; the bound itself is
    // excluded. Swapping keeps every number present exactly once, so no two values are written to
    // the same place.
    for (size_t i = count; i > 1; --i)
        std::swap(places[i - 1], places[random.bounded(quint32(i))]);
    return places;
}

} // namespace

class TestRegionCopy : public QObject
{
    Q_OBJECT

private slots:
    void writesAndReadsWhatThePlainLoopsDo_data();
    void writesAndReadsWhatThePlainLoopsDo();
};

void TestRegionCopy::writesAndReadsWhatThePlainLoopsDo_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("readBack");
    for (const bool readBack : {false, true}) {
        const char *const way = readBack ? "read back" : "written";
        QTest::addRow("%s: nothing", way) << 0 << 3 << 4 << readBack;
        QTest::addRow("%s: a region of one", way) << 1000 << 1 << 4 << readBack;
        QTest::addRow("%s: last region short", way) << 100003 << 10 << 7 << readBack;
        QTest::addRow("%s: one thread", way) << 100003 << 10 << 1 << readBack;
        QTest::addRow("%s: one region", way) << 5000 << 16 << 4 << readBack;
    }
    QTest::newRow("the plain loop") << 100003 << 0 << 7 << false;
}

void TestRegionCopy::writesAndReadsWhatThePlainLoopsDo()
{
    QFETCH(int, count);
    QFETCH(int, shift);
    QFETCH(int, threads);
    QFETCH(bool, readBack);
    // The seed depends only on the count, so a failing row gets the same data on each run.
    QRandomGenerator random(quint32(count) + 1);
    UnitArray<quint32> places = shuffled(random, static_cast<size_t>(count));
    const UnitArray<quint32> values = randomTable(random, static_cast<size_t>(count));
    const UnitArray<quint32> other = randomTable(random, static_cast<size_t>(count));
    std::vector<quint32> written(static_cast<size_t>(count));
    std::vector<quint32> read(static_cast<size_t>(count));
    for (size_t i = 0; i < size_t(count); ++i) {
        // With places 2, 0, 1 and values a, b, c the written table is b, c, a.
        written[places[i]] = values[i];
        read[i] = other[places[i]];
    }
    WorkerPool pool(threads);
    const Slices slices(count, pool, 1000);
    UnitArray<quint32> table(static_cast<size_t>(count));
    UnitArray<quint32> scratch(static_cast<size_t>(count));
    // The values are handed out slice by slice, each in turn.
    const auto valuesOf = [&](size_t k, const auto &put) {
        // No index goes along with a value, so they have to be put in the order of the slice.
        for (qsizetype i = slices.begin(k); i < slices.end(k); ++i)
            put(values[size_t(i)]);
    };
    if (readBack) {
        scatterThenGather(table.data(), places.data(), other.data(), slices, scratch.data(), pool,
            RegionPlan {shift}, valuesOf);
        // The values read back replace the places, which is why the expected tables are computed
        // before the call.
        QVERIFY(std::equal(read.begin(), read.end(), places.begin(), places.end()));
    } else {
        scatterThrough(table.data(), places.data(), slices, scratch.data(), pool,
            RegionPlan {shift}, valuesOf);
    }
    // Holds for both calls. Passing both ends compares the lengths as well.
    QVERIFY(std::equal(written.begin(), written.end(), table.begin(), table.end()));
}

// Needs no display, since nothing here draws.
QTEST_GUILESS_MAIN(TestRegionCopy)
#include "tst_regioncopy.moc"
