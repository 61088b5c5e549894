// SPDX-License-Identifier: MIT
// Sorting a run's items by their keys a byte at a time, against a plain sort.
#include "ranking/itemsort.h"
#include "ranking/sortstate.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace ranking;

namespace {

// Keys drawn from `random`, kept only in the bits of `mask`, over `base`; each item's id
// is where it stood, so that the order of equal keys can be told.
std::vector<Item> randomItems(QRandomGenerator &random, int count, quint64 mask, quint64 base)
{
    std::vector<Item> items;
    for (int i = 0; i < count; ++i)
        items.push_back({base | (random.generate64() & mask), quint32(i), quint32(i % 7)});
    return items;
}

// The same keys in the same order, and the same items for each key, in any order.
bool sameOrder(std::vector<Item> got, std::vector<Item> want)
{
    const auto keysEqual = [](const Item &x, const Item &y) { return x.key == y.key; };
    if (!std::equal(got.begin(), got.end(), want.begin(), want.end(), keysEqual))
        return false;
    const auto byAll = [](const Item &x, const Item &y) {
        return std::tie(x.key, x.id, x.length) < std::tie(y.key, y.id, y.length);
    };
    std::sort(got.begin(), got.end(), byAll);
    std::sort(want.begin(), want.end(), byAll);
    return std::equal(
        got.begin(), got.end(), want.begin(), want.end(), [](const Item &x, const Item &y) {
            return x.key == y.key && x.id == y.id && x.length == y.length;
        });
}

} // namespace

class TestItemSort : public QObject
{
    Q_OBJECT

private slots:
    void sortsAsAPlainSortByKey_data();
    void sortsAsAPlainSortByKey();
};

void TestItemSort::sortsAsAPlainSortByKey_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<quint64>("mask"); // the bits in which keys may differ
    QTest::addColumn<int>("scratchBefore"); // items the scratch already holds
    const quint64 all = ~quint64(0);
    QTest::newRow("two items") << 2 << all << 0;
    QTest::newRow("all bytes differ") << 5000 << all << 0;
    QTest::newRow("all keys equal") << 300 << quint64(0) << 0;
    QTest::newRow("only the last byte") << 1000 << quint64(0xFF) << 0;
    QTest::newRow("only the first byte") << 1000 << (quint64(0xFF) << 56) << 0;
    QTest::newRow("first and last bytes, an even count of passes")
        << 1000 << quint64(0xFF000000000000FFull) << 0;
    QTest::newRow("three bytes apart, an odd count of passes")
        << 1000 << quint64(0x00F0000F0000F000ull) << 0;
    QTest::newRow("a bit or two, many equal keys") << 4000 << quint64(0x0001000000000100ull) << 0;
    QTest::newRow("digits of text, as a run's keys are")
        << 65536 << quint64(0x0F0F0F000F0F0F0Full) << 0;
    QTest::newRow("a scratch larger than the run") << 100 << all << 5000;
    QTest::newRow("few, by comparison") << 16 << all << 0;
    QTest::newRow("too many for the cache, all bytes differ") << 300000 << all << 0;
    QTest::newRow("too many for the cache, parts still too many")
        << 1000000 << quint64(0x0300000000000F0Full) << 0;
    QTest::newRow("too many for the cache, a byte apart")
        << 200000 << quint64(0x0000FF0000000000ull) << 0;
}

void TestItemSort::sortsAsAPlainSortByKey()
{
    QFETCH(int, count);
    QFETCH(quint64, mask);
    QFETCH(int, scratchBefore);
    QRandomGenerator random(quint32(count) ^ quint32(mask >> 3));
    // Ascii letters and digits agree in their top bits.
    const quint64 base = 0x3030303030303030ull & ~mask;
    std::vector<Item> items = randomItems(random, count, mask, base);
    std::vector<Item> want = items;
    std::sort(want.begin(), want.end(), [](const Item &a, const Item &b) { return a.key < b.key; });
    std::vector<Item> scratch(size_t(scratchBefore), Item {1, 2, 3});
    sortItemsByKey(items.data(), count, scratch);
    QVERIFY(sameOrder(items, want));
}

QTEST_GUILESS_MAIN(TestItemSort)
#include "tst_itemsort.moc"
