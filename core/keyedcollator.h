// SPDX-License-Identifier: MIT
#ifndef KEYEDCOLLATOR_H
#define KEYEDCOLLATOR_H

#include "collation.h"

#include <QByteArray>
#include <QLocale>
#include <QStringView>

#include <memory>
#include <vector>

// A platform collator that orders as QCollator does and also gives sort keys: bytes that
// compare (unsigned, a prefix first) as the texts do. Where the platform has one, the
// ranking orders most texts by their keys instead of comparing them.
class KeyedCollator : public CollationEngine
{
public:
    // Another collator of the same locale, for another thread.
    virtual std::unique_ptr<KeyedCollator> clone() const = 0;

    // The ASCII characters whose weight depends on their neighbours or that weigh more
    // than one element: a text holding one cannot be weighed character by character.
    virtual std::vector<bool> entangledAscii() = 0;
};

// A text's sort key cut at its level separators (byte 1): the levels of weights, the
// primary first.
std::vector<QByteArray> sortKeyLevels(CollationEngine &collator, QStringView text);

// The platform's keyed collator for `locale`; null where there is none, or where its keys
// would not order texts exactly as QCollator::compare does.
std::unique_ptr<KeyedCollator> openKeyedCollator(const QLocale &locale);

#endif // KEYEDCOLLATOR_H
