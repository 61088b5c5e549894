// SPDX-License-Identifier: MIT
#ifndef COLLATION_H
#define COLLATION_H

#include <QByteArray>
#include <QLocale>
#include <QStringView>

#include <array>
#include <memory>

class CollationEngine;
class KeyedCollator;

// The order in which the list shows texts: that of QString::localeAwareCompare in a
// locale (QCollator with its default options: case-sensitive, no numeric mode), read once
// when the Collation is made. Under the C locale that is QString::compare, UTF-16 unit by
// unit.
//
// Ranking millions of texts through the collator would take seconds, so a Collation also
// tells which characters it can order without it: in most locales the printable ASCII
// characters each weigh one collation element of their own, and a text made of them alone
// orders by their primary weights, then, where those agree, by their tertiary weights.
class Collation
{
public:
    explicit Collation(const QLocale &locale = QLocale());
    ~Collation();
    Collation(const Collation &) = delete;
    Collation &operator=(const Collation &) = delete;

    QLocale locale() const { return m_locale; }
    bool isCodeUnitOrder() const { return m_codeUnitOrder; }

    // For the characters that order without the collator, their rank among primary weights
    // (from 1) and among the tertiary weights of their primary; 0 for every other unit.
    // Empty under the C locale, where every text orders without it.
    const std::array<quint8, 128> &primaryRanks() const { return m_primaryRanks; }
    const std::array<quint8, 128> &tertiaryRanks() const { return m_tertiaryRanks; }

    // Whether the collator gives byte strings that compare as the texts do (sortKey()).
    bool hasSortKeys() const { return m_keyed != nullptr; }

    // A collator for one thread; each thread that orders texts needs its own.
    std::unique_ptr<CollationEngine> engine() const;

private:
    void rankPlainCharacters(KeyedCollator &collator);

    QLocale m_locale;
    bool m_codeUnitOrder;
    std::array<quint8, 128> m_primaryRanks {};
    std::array<quint8, 128> m_tertiaryRanks {};
    std::unique_ptr<KeyedCollator> m_keyed; // null where the platform gives no sort keys
};

// One thread's collator.
class CollationEngine
{
public:
    virtual ~CollationEngine() = default;
    virtual int compare(QStringView a, QStringView b) = 0;
    // Appends bytes that compare (as unsigned bytes, a prefix first) as the text does
    // among others, none for the empty text; only when the Collation hasSortKeys().
    virtual void appendSortKey(QStringView text, QByteArray &key) = 0;
};

#endif // COLLATION_H
