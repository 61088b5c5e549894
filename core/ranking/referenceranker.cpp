// SPDX-License-Identifier: MIT
#include "referenceranker.h"

#include "collation.h"
#include "fields.h"
#include "linestore.h"
#include "utf8.h"

#include <algorithm>
#include <numeric>

// Ranks lines by plain comparison sorting: textsOf decodes a range of the store's lines into pairs
// of strings, and order sorts indices into those pairs through compare. Whether code units or the
// collator decide is fixed at construction, so one ranker compares by the same rule throughout.
ReferenceRanker::ReferenceRanker(const Collation &collation)
    : m_codeUnitOrder(collation.isCodeUnitOrder())
    , m_collator(collation.locale())
{ }

int ReferenceRanker::compare(QStringView a, QStringView b) const
{
    return m_codeUnitOrder ? a.compare(b) : m_collator.compare(a, b);
}

std::vector<quint32> ReferenceRanker::order(const std::vector<LineTexts> &lines, int column) const
{
    const size_t first = size_t(column);
    // `column` must be 0 or 1, so that this gives the other one.
    const size_t second = size_t(1 - column);
    std::vector<quint32> order(lines.size());
    std::iota(order.begin(), order.end(), 0u);
    // Indices start ascending, so stability alone keeps full ties in file order.
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const int byFirst = compare(lines[a][first], lines[b][first]);
        if (byFirst != 0)
            return byFirst < 0;
        return compare(lines[a][second], lines[b][second]) < 0;
    });
    return order;
}

std::vector<LineTexts> ReferenceRanker::textsOf(
    const LineStore &store, qsizetype first, qsizetype count)
{
    std::vector<LineTexts> texts;
    texts.reserve(size_t(count));
    store.withUnits([&](const auto *units) {
        for (qsizetype line = first; line < first + count; ++line) {
            const auto *const start = units + store.lineStart(line);
            // The next line's start bounds this one, even for the last line read.
            const FieldBounds bounds = fieldBounds(start, units + store.lineStart(line + 1));
            LineTexts shown;
            for (int column = 0; column < 2; ++column) {
                shown[size_t(column)] = unitsToString(
                    start + bounds.begin(column), bounds.end(column) - bounds.begin(column));
            }
            texts.push_back(shown);
        }
    });
    return texts;
}
