// SPDX-License-Identifier: MIT
#ifndef RANKING_REFERENCERANKER_H
#define RANKING_REFERENCERANKER_H

#include <QCollator>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <vector>

class Collation;
class LineStore;

// The two shown texts of one line: its image file, then its texture name.
using LineTexts = std::array<QString, 2>;

// The plainest correct ranking, to hold rankLines to: every comparison asks QCollator
// (QString::compare where the collation orders by code units) and std::stable_sort keeps
// lines that compare equal in file order. It gives each column the order of lines that
// rankLines stores, at the cost of a collator call for every comparison, on one thread.
// For the tests, the fuzzer and the bench; each thread needs a ranker of its own.
class ReferenceRanker
{
public:
    explicit ReferenceRanker(const Collation &collation);

    // The order of two texts: negative, zero or positive.
    int compare(QStringView a, QStringView b) const;

    // The lines (given in file order) by `column`'s text, equal texts by the other
    // column's text, lines equal in both in file order: as line numbers from 0.
    std::vector<quint32> order(const std::vector<LineTexts> &lines, int column) const;

    // The shown texts of the store's lines [first, first + count).
    static std::vector<LineTexts> textsOf(const LineStore &store, qsizetype first, qsizetype count);

private:
    bool m_codeUnitOrder;
    QCollator m_collator;
};

#endif // RANKING_REFERENCERANKER_H
