// SPDX-License-Identifier: MIT
#ifndef HIGHLIGHTDELEGATE_TESTING_H
#define HIGHLIGHTDELEGATE_TESTING_H

#include "highlightdelegate.h"

// What the delegate makes of a cell's text, for a test to hold against what it draws.
struct HighlightDelegateTesting
{
    static QString shownText(const HighlightDelegate &delegate, const QStyleOptionViewItem &option,
        const QModelIndex &index)
    {
        return delegate.shownText(option, index);
    }
};

#endif // HIGHLIGHTDELEGATE_TESTING_H
