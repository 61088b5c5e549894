// SPDX-License-Identifier: MIT
#ifndef RANKING_COMPARISONSORT_H
#define RANKING_COMPARISONSORT_H

#include "collation.h"
#include "parallel.h"
#include "sortedtexts.h"
#include "workerpool.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <vector>

// Orders that ask the collator itself, text against text. In each, textOf(id, buffer)
// gives text `id` from any thread of the pool, filling `buffer` (its thread's own) where
// it must; they are called on the thread that ranks, and use one collator per thread.
namespace ranking {

// Sorts texts [0, count) by comparing them through the collator, for platforms whose
// collator gives no sort keys: slices sorted side by side, then merged.
template<typename TextOf>
SortedTexts sortByComparison(
    qsizetype count, const Collation &collation, WorkerPool &pool, const TextOf &textOf)
{
    SortedTexts sorted(count, pool);
    iotaInParallel(sorted.order, pool);
    const Slices slices(count, pool, 1024);
    const auto lessThrough = [&](CollationEngine &engine, QString &a, QString &b) {
        return [&](quint32 x, quint32 y) { return engine.compare(textOf(x, a), textOf(y, b)) < 0; };
    };
    pool.run(slices.count(), [&](size_t k) {
        const std::unique_ptr<CollationEngine> engine = collation.engine();
        QString a;
        QString b;
        std::stable_sort(sorted.order.begin() + slices.begin(k),
            sorted.order.begin() + slices.end(k), lessThrough(*engine, a, b));
    });
    const std::unique_ptr<CollationEngine> engine = collation.engine();
    QString a;
    QString b;
    const auto less = lessThrough(*engine, a, b);
    for (qsizetype width = slices.size; width < count; width *= 2) {
        for (qsizetype begin = 0; begin + width < count; begin += 2 * width)
            std::inplace_merge(sorted.order.begin() + begin, sorted.order.begin() + begin + width,
                sorted.order.begin() + std::min(count, begin + 2 * width), less);
    }
    for (qsizetype i = 1; i < count; ++i) {
        sorted.groupStart[size_t(i)] = engine->compare(textOf(sorted.order[size_t(i - 1)], a),
                                           textOf(sorted.order[size_t(i)], b))
            != 0;
    }
    return sorted;
}

// Where each group of `sorted` begins.
inline std::vector<qsizetype> groupBegins(const SortedTexts &sorted)
{
    std::vector<qsizetype> begins;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (i == 0 || sorted.groupStart[size_t(i)])
            begins.push_back(i);
    }
    return begins;
}

// Where a group of the few texts goes among the groups of the many.
struct Place
{
    qsizetype beforeGroup; // the first group of the many that is not less
    bool equal;
};

// Finds, for the first text of each group of `few`, its place among the groups of `many`
// by binary search through the collator, the groups spread over the pool. `manyGroups` and
// `fewGroups` are where their groups begin.
template<typename TextOf>
std::vector<Place> placesAmong(const SortedTexts &many, const std::vector<quint32> &manyIds,
    const std::vector<qsizetype> &manyGroups, const SortedTexts &few,
    const std::vector<quint32> &fewIds, const std::vector<qsizetype> &fewGroups,
    const Collation &collation, WorkerPool &pool, const TextOf &textOf)
{
    const auto manyText = [&](qsizetype group, QString &buffer) {
        return textOf(manyIds[many.order[size_t(manyGroups[size_t(group)])]], buffer);
    };
    std::vector<Place> places(fewGroups.size());
    const Slices slices(qsizetype(fewGroups.size()), pool, 64);
    pool.run(slices.count(), [&](size_t k) {
        const std::unique_ptr<CollationEngine> engine = collation.engine();
        QString manyBuffer;
        QString fewBuffer;
        for (qsizetype g = slices.begin(k); g < slices.end(k); ++g) {
            const QStringView text
                = textOf(fewIds[few.order[size_t(fewGroups[size_t(g)])]], fewBuffer);
            qsizetype low = 0;
            qsizetype high = qsizetype(manyGroups.size());
            int last = 1;
            while (low < high) {
                const qsizetype middle = (low + high) / 2;
                const int order = engine->compare(manyText(middle, manyBuffer), text);
                if (order < 0) {
                    low = middle + 1;
                } else {
                    high = middle;
                    last = order;
                }
            }
            places[size_t(g)] = {low, low < qsizetype(manyGroups.size()) && last == 0};
        }
    });
    return places;
}

// Merges texts sorted by plain keys with the few sorted by the collator's keys: each group
// of the few finds its place among the many by comparing through the collator. Both hold
// positions into `ids`, which give the texts; the merge holds the texts themselves.
template<typename TextOf>
SortedTexts mergeSorted(const SortedTexts &many, const std::vector<quint32> &manyIds,
    const SortedTexts &few, const std::vector<quint32> &fewIds, const Collation &collation,
    WorkerPool &pool, const TextOf &textOf)
{
    const std::vector<qsizetype> manyGroups = groupBegins(many);
    const std::vector<qsizetype> fewGroups = groupBegins(few);
    const std::vector<Place> places
        = placesAmong(many, manyIds, manyGroups, few, fewIds, fewGroups, collation, pool, textOf);
    SortedTexts merged(many.size() + few.size(), pool);
    qsizetype out = 0;
    const auto copyGroup
        = [&](const SortedTexts &from, const std::vector<quint32> &ids,
              const std::vector<qsizetype> &groups, size_t group, bool startsGroup) {
              const qsizetype end = group + 1 < groups.size() ? groups[group + 1] : from.size();
              for (qsizetype i = groups[group]; i < end; ++i) {
                  merged.order[size_t(out)] = ids[from.order[size_t(i)]];
                  merged.groupStart[size_t(out)] = i == groups[group] && startsGroup && out > 0;
                  ++out;
              }
          };
    size_t nextFew = 0;
    const auto nextFewGoes = [&](size_t group, bool equal) {
        return nextFew < places.size() && places[nextFew].beforeGroup == qsizetype(group)
            && places[nextFew].equal == equal;
    };
    for (size_t group = 0; group <= manyGroups.size(); ++group) {
        while (nextFewGoes(group, false))
            copyGroup(few, fewIds, fewGroups, nextFew++, true);
        if (group == manyGroups.size())
            break;
        copyGroup(many, manyIds, manyGroups, group, true);
        if (nextFewGoes(group, true))
            copyGroup(few, fewIds, fewGroups, nextFew++, false);
    }
    return merged;
}

} // namespace ranking

#endif // RANKING_COMPARISONSORT_H
