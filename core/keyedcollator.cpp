// SPDX-License-Identifier: MIT
#include "keyedcollator.h"

#include <QByteArray>
#include <QList>

// Splits a sort key into its levels, and stands in for the platform collator where neither ICU nor
// Windows provides one.
std::vector<QByteArray> sortKeyLevels(CollationEngine &collator, QStringView text)
{
    QByteArray key;
    collator.appendSortKey(text, key);
    // An empty level keeps its place: key bytes 5, 1, 1, 7 give three levels, the middle one
    // empty.
    const QList<QByteArray> levels = key.split('\x01');
    return std::vector<QByteArray>(levels.begin(), levels.end());
}

#if !defined(OXBROOK_HAVE_ICU) && !defined(Q_OS_WIN)
std::unique_ptr<KeyedCollator> openKeyedCollator(const QLocale &)
{
    return nullptr;
}
#endif
