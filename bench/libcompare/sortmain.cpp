// SPDX-License-Identifier: MIT
// Times the sorts of a load on the keys the ranking sorts, the ranking's way and the other
// libraries': the distinct texts of each column of an index, as 8-byte keys made of the
// collation's primary ranks (with the item the ranking sorts) and as the collator's whole
// sort keys. Every sort is checked against std::stable_sort of the same input. Prints one
// line per column, keys and sort: median, lowest and highest ms, and the ratio of the
// median to that of the ranking's sort.
#include "collation.h"
#include "fields.h"
#include "indexloader.h"
#include "memorypolicy.h"
#include "ranking/ranklines.h"
#include "workerpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <boost/sort/sort.hpp>
#include <tbb/global_control.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// As the ranking sorts a level: a text's key at the depth reached, which text, its length.
struct Item
{
    quint64 key;
    quint32 id;
    quint32 length;
};

// A text's whole collator sort key.
struct KeyRef
{
    const char *bytes;
    quint32 length;
    quint32 id;
};

// Boost's string sort swaps through argument-dependent lookup, which a pointer to a type of
// this namespace leads here.
using std::iter_swap;

bool keyLess(const KeyRef &a, const KeyRef &b)
{
    const int order = std::memcmp(a.bytes, b.bytes, std::min(a.length, b.length));
    return order != 0 ? order < 0 : a.length < b.length;
}

bool sameKey(const KeyRef &a, const KeyRef &b)
{
    return a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The distinct texts of one column, in the order of their first line.
std::vector<std::string_view> distinctTexts(const LineStore &store, int column)
{
    const auto *units = reinterpret_cast<const char *>(store.utf8Units());
    std::unordered_set<std::string_view> seen;
    seen.reserve(std::size_t(store.size()));
    std::vector<std::string_view> texts;
    for (qsizetype line = 0; line < store.size(); ++line) {
        const qsizetype start = store.lineStart(line);
        const auto *from = reinterpret_cast<const uchar *>(units + start);
        const FieldBounds bounds
            = fieldBounds(from, reinterpret_cast<const uchar *>(units + store.lineStart(line + 1)));
        const std::string_view text(units + start + bounds.begin(column),
            std::size_t(bounds.end(column) - bounds.begin(column)));
        if (seen.insert(text).second)
            texts.push_back(text);
    }
    return texts;
}

// The ranking's keys for texts that order without the collator: primary ranks of the units,
// a zero, the tertiary ranks; taken from the first byte in which they differ. Empty when a
// text needs the collator.
std::vector<Item> plainItems(const std::vector<std::string_view> &texts, const Collation &collation)
{
    const auto &primary = collation.primaryRanks();
    const auto &tertiary = collation.tertiaryRanks();
    std::size_t shared = texts.empty() ? 0 : texts[0].size();
    for (const std::string_view text : texts) {
        for (const char unit : text) {
            if (uchar(unit) >= 128 || primary[uchar(unit)] == 0)
                return {};
        }
        shared = std::min(shared,
            std::size_t(std::mismatch(text.begin(),
                            text.begin() + std::min(text.size(), texts[0].size()), texts[0].begin())
                            .first
                - text.begin()));
    }
    std::vector<Item> items(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string_view text = texts[i];
        const std::size_t count = text.size();
        quint64 key = 0;
        for (std::size_t at = shared; at < shared + 8; ++at) {
            quint8 byte = 0;
            if (at < count)
                byte = primary[uchar(text[at])];
            else if (at > count && at <= 2 * count)
                byte = tertiary[uchar(text[at - count - 1])];
            key = key << 8 | byte;
        }
        items[i] = {key, quint32(i), quint32(count * 2 + 1)};
    }
    return items;
}

// The collator's sort key of every text, made over the pool, one collator per slice.
std::vector<KeyRef> collatorKeys(const std::vector<std::string_view> &texts,
    const Collation &collation, WorkerPool &pool, std::vector<QByteArray> &storage)
{
    const std::size_t slices = std::size_t(pool.threadCount()) * 4;
    const std::size_t size = (texts.size() + slices - 1) / slices;
    std::vector<std::vector<quint32>> ends(slices);
    storage.assign(slices, QByteArray());
    pool.run(slices, [&](std::size_t k) {
        const auto engine = collation.engine();
        for (std::size_t i = k * size; i < std::min(texts.size(), (k + 1) * size); ++i) {
            const std::string_view text = texts[i];
            engine->appendSortKey(
                QString::fromUtf8(text.data(), qsizetype(text.size())), storage[k]);
            ends[k].push_back(quint32(storage[k].size()));
        }
    });
    std::vector<KeyRef> keys;
    keys.reserve(texts.size());
    for (std::size_t k = 0; k < slices; ++k) {
        quint32 begin = 0;
        for (const quint32 end : ends[k]) {
            keys.push_back({storage[k].constData() + begin, end - begin, quint32(keys.size())});
            begin = end;
        }
    }
    return keys;
}

// Whether `sorted` holds every item of `input` once, and in the order of `reference` as far
// as `same` can tell: exactly for a stable sort, by key for the others.
template<typename T, typename Same>
bool sameOrder(
    const std::vector<T> &sorted, const std::vector<T> &reference, const Same &same, bool stable)
{
    if (sorted.size() != reference.size())
        return false;
    std::vector<bool> present(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i].id >= sorted.size() || present[sorted[i].id])
            return false;
        present[sorted[i].id] = true;
        if (!same(sorted[i], reference[i]) || (stable && sorted[i].id != reference[i].id))
            return false;
    }
    return true;
}

template<typename T> struct Method
{
    const char *name;
    bool stable;
    std::function<void(T *, T *)> sort;
};

// Calls sort on each run of `runSize` items in turn, or on all of them at once.
template<typename T, typename Sort>
void sortRuns(std::vector<T> &items, std::size_t runSize, const Sort &sort)
{
    const std::size_t step = runSize ? runSize : items.size();
    for (std::size_t begin = 0; begin < items.size(); begin += step)
        sort(items.data() + begin, items.data() + std::min(items.size(), begin + step));
}

// Times each method on a fresh copy of `input` in every round, taking turns, and prints
// the figures of the first method's median against each. With a `runSize`, each sorts
// the runs of that many items one after another, as the ranking sorts its runs.
template<typename T, typename Less, typename Same>
bool timeSorts(const char *label, const std::vector<T> &input, const Less &less, const Same &same,
    const std::vector<Method<T>> &methods, int rounds, std::size_t runSize = 0)
{
    std::vector<T> reference = input;
    sortRuns(reference, runSize, [&](T *first, T *last) { std::stable_sort(first, last, less); });
    std::vector<std::vector<double>> times(methods.size());
    bool allSame = true;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t m = 0; m < methods.size(); ++m) {
            std::vector<T> items = input;
            QElapsedTimer timer;
            timer.start();
            sortRuns(items, runSize, methods[m].sort);
            times[m].push_back(double(timer.nsecsElapsed()) / 1e6);
            if (round == 0 && !sameOrder(items, reference, same, methods[m].stable)) {
                std::printf("%s %s: WRONG ORDER\n", label, methods[m].name);
                allSame = false;
            }
        }
    }
    const double base = median(times[0]);
    for (std::size_t m = 0; m < methods.size(); ++m) {
        const double middle = median(times[m]);
        std::printf("%s n=%zu run=%zu %-22s median %9.1f ms  [%9.1f, %9.1f]  x%.2f\n", label,
            input.size(), runSize ? runSize : input.size(), methods[m].name, middle,
            *std::min_element(times[m].begin(), times[m].end()),
            *std::max_element(times[m].begin(), times[m].end()), middle / base);
    }
    std::fflush(stdout);
    return allSame;
}

// As the ranking sorts one run (RunSorter): Boost's radix sort on the 64-bit keys.
void runSort(Item *first, Item *last)
{
    boost::sort::spreadsort::integer_sort(
        first, last, [](const Item &item, unsigned shift) { return item.key >> shift; },
        [](const Item &a, const Item &b) { return a.key < b.key; });
}

// The ranking's way over the pool: items spread by the first bits in which their keys
// differ, slice by slice, then each bucket sorted on one thread by the run sort.
void poolRadixSort(Item *items, Item *end, WorkerPool &pool)
{
    const std::size_t count = std::size_t(end - items);
    const std::size_t slices = std::size_t(pool.threadCount()) * 4;
    const std::size_t size = (count + slices - 1) / slices;
    const auto eachItem = [&](std::size_t k, const auto &f) {
        for (std::size_t i = k * size; i < std::min(count, (k + 1) * size); ++i)
            f(items[i]);
    };
    std::vector<quint64> differing(slices);
    pool.run(slices, [&](std::size_t k) {
        eachItem(k, [&](const Item &item) { differing[k] |= item.key ^ items[0].key; });
    });
    quint64 all = 0;
    for (const quint64 bits : differing)
        all |= bits;
    if (all == 0)
        return;
    // The eight highest bits in which keys differ make the bucket, in their order: bits
    // above them are the same in every key.
    std::array<int, 8> bits {};
    int chosen = 0;
    for (int bit = 63; bit >= 0 && chosen < 8; --bit) {
        if ((all >> bit) & 1)
            bits[std::size_t(chosen++)] = bit;
    }
    const auto digitOf = [bits, chosen](const Item &item) {
        unsigned digit = 0;
        for (int c = 0; c < chosen; ++c)
            digit = digit << 1 | unsigned(item.key >> bits[std::size_t(c)] & 1);
        return digit;
    };
    std::vector<std::array<std::size_t, 256>> next(slices);
    pool.run(slices, [&](std::size_t k) {
        next[k].fill(0);
        eachItem(k, [&](const Item &item) { ++next[k][digitOf(item)]; });
    });
    std::array<std::size_t, 257> bucketStart {};
    std::size_t offset = 0;
    for (unsigned b = 0; b < 256; ++b) {
        bucketStart[b] = offset;
        for (std::size_t k = 0; k < slices; ++k)
            offset += std::exchange(next[k][b], offset);
    }
    bucketStart[256] = count;
    std::vector<Item> spread(count);
    pool.run(slices, [&](std::size_t k) {
        eachItem(k, [&](const Item &item) { spread[next[k][digitOf(item)]++] = item; });
    });
    pool.run(256, [&](std::size_t b) {
        runSort(spread.data() + bucketStart[b], spread.data() + bucketStart[b + 1]);
    });
    pool.run(slices, [&](std::size_t k) {
        const std::size_t from = std::min(count, k * size);
        std::copy(
            spread.begin() + from, spread.begin() + std::min(count, from + size), items + from);
    });
}

// On one thread, as the ranking sorts each run: its sort and a comparison sort.
std::vector<Method<Item>> itemMethods()
{
    const auto less = [](const Item &a, const Item &b) { return a.key < b.key; };
    return {
        {"spreadsort::integer", false, runSort},
        {"std::sort", false, [=](Item *first, Item *last) { std::sort(first, last, less); }},
    };
}

// Over every processor: the pool's spread and radix sort against the parallel libraries.
std::vector<Method<Item>> parallelItemMethods(WorkerPool &pool, unsigned threads)
{
    const auto less = [](const Item &a, const Item &b) { return a.key < b.key; };
    return {
        {"pool + spreadsort", false,
            [&pool](Item *first, Item *last) { poolRadixSort(first, last, pool); }},
        {"parallel_stable_sort", true,
            [=](Item *first, Item *last) {
                boost::sort::parallel_stable_sort(first, last, less, threads);
            }},
        {"block_indirect_sort", false,
            [=](Item *first, Item *last) {
                boost::sort::block_indirect_sort(first, last, less, threads);
            }},
        {"tbb::parallel_sort", false,
            [=](Item *first, Item *last) { tbb::parallel_sort(first, last, less); }},
    };
}

std::vector<Method<KeyRef>> keyMethods(unsigned threads)
{
    return {
        {"std::sort", false, [](KeyRef *first, KeyRef *last) { std::sort(first, last, keyLess); }},
        {"spreadsort::string", false,
            [](KeyRef *first, KeyRef *last) {
                boost::sort::spreadsort::string_sort(
                    first, last,
                    [](const KeyRef &key, std::size_t at) { return uchar(key.bytes[at]); },
                    [](const KeyRef &key) { return std::size_t(key.length); }, keyLess);
            }},
        {"parallel_stable_sort", true,
            [=](KeyRef *first, KeyRef *last) {
                boost::sort::parallel_stable_sort(first, last, keyLess, threads);
            }},
        {"block_indirect_sort", false,
            [=](KeyRef *first, KeyRef *last) {
                boost::sort::block_indirect_sort(first, last, keyLess, threads);
            }},
        {"tbb::parallel_sort", false,
            [](KeyRef *first, KeyRef *last) { tbb::parallel_sort(first, last, keyLess); }},
    };
}

// The whole ranking of a loaded store, as a load runs it after reading.
void timeRanking(LineStore &store, const Collation &collation, WorkerPool &pool, int rounds)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        rankLines(store, collation, pool);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("rankLines lines=%lld threads=%d median %9.1f ms  [%9.1f, %9.1f]\n",
        qlonglong(store.size()), pool.threadCount(), median(times),
        *std::min_element(times.begin(), times.end()),
        *std::max_element(times.begin(), times.end()));
}

// Every sort of one column's distinct texts; false if one of them got the order wrong.
bool timeColumn(
    const LineStore &store, int column, const Collation &collation, WorkerPool &pool, int rounds)
{
    const unsigned threads = unsigned(pool.threadCount());
    const std::vector<std::string_view> texts = distinctTexts(store, column);
    const std::vector<Item> items = plainItems(texts, collation);
    const QByteArray label = "col" + QByteArray::number(column);
    bool allSame = true;
    if (!items.empty()) {
        const auto less = [](const Item &a, const Item &b) { return a.key < b.key; };
        const auto same = [](const Item &a, const Item &b) { return a.key == b.key; };
        // The ranking hands its run sort runs from 32768 items up to this many.
        const std::size_t largestRun
            = std::max<std::size_t>(1 << 15, items.size() / (std::size_t(threads) * 8));
        std::vector<std::size_t> runs {1 << 15};
        if (largestRun > runs.front())
            runs.push_back(largestRun);
        runs.push_back(0);
        for (const std::size_t run : runs) {
            allSame &= timeSorts(
                (label + " key8 1thr").constData(), items, less, same, itemMethods(), rounds, run);
        }
        allSame &= timeSorts((label + " key8 par").constData(), items, less, same,
            parallelItemMethods(pool, threads), rounds);
    }
    std::vector<QByteArray> storage;
    const std::vector<KeyRef> keys = collatorKeys(texts, collation, pool, storage);
    allSame &= timeSorts(
        (label + " icu").constData(), keys, keyLess, sameKey, keyMethods(threads), rounds);
    return allSame;
}

} // namespace

int main(int argc, char *argv[])
{
    returnLargeBlocksToTheSystem();
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: %s INDEX [ROUNDS] [LOCALE]\n", argv[0]);
        return 2;
    }
    const int rounds = std::max(1, arguments.value(2, QStringLiteral("5")).toInt());
    const Collation collation(QLocale(arguments.value(3, QStringLiteral("en_US"))));
    // Every library on the processors this process may use, as the pool counts them.
    WorkerPool pool;
    const tbb::global_control limit(
        tbb::global_control::max_allowed_parallelism, std::size_t(pool.threadCount()));
    IndexLoadResult loaded = loadIndexFile(arguments.at(1), collation, pool);
    if (!loaded.ok() || loaded.lines->isUtf16() || !collation.hasSortKeys()) {
        std::fprintf(stderr, "needs a UTF-8 index that loads, in a locale with sort keys\n");
        return 1;
    }
    LineStore &store = const_cast<LineStore &>(*loaded.lines);
    timeRanking(store, collation, pool, rounds);
    bool allSame = true;
    for (int column = 0; column < LineStore::ColumnCount; ++column)
        allSame &= timeColumn(store, column, collation, pool, rounds);
    return allSame ? 0 : 1;
}
