// SPDX-License-Identifier: MIT
#include "collation.h"

#include "keyedcollator.h"

#include <QCollator>

#include <algorithm>
#include <vector>

namespace {

// Orders texts as a locale does, and ranks printable ASCII characters so that texts made of them
// can be ordered without the collator. The constructor opens a collator with sort keys where there
// is one and derives the ranks from its weights; engine() then hands out clones of it, or else a
// QtEngine, which can only compare. The C locale gets neither ranks nor keys.
constexpr char16_t FirstPrintable = 0x20;
constexpr char16_t LastPrintable = 0x7E;

class QtEngine : public CollationEngine
{
public:
    explicit QtEngine(const QLocale &locale)
        : m_collator(locale)
    { }
    int compare(QStringView a, QStringView b) override { return m_collator.compare(a, b); }
    // Adds nothing: this engine is handed out only where hasSortKeys() is false.
    void appendSortKey(QStringView, QByteArray &) override { }

private:
    QCollator m_collator;
};

} // namespace

Collation::Collation(const QLocale &locale)
    : m_locale(locale)
    , m_codeUnitOrder(locale.language() == QLocale::C)
{
    if (m_codeUnitOrder)
        return;
    m_keyed = openKeyedCollator(locale);
    if (m_keyed)
        rankPlainCharacters(*m_keyed);
}

void Collation::rankPlainCharacters(KeyedCollator &collator)
{
    const std::vector<bool> entangled = collator.entangledAscii();
    // A character orders without the collator when it weighs one element with a primary
    // weight, and every level but the primary and the tertiary is the same as a's.
    const char16_t a = u'a';
    const std::vector<QByteArray> reference = sortKeyLevels(collator, QStringView(&a, 1));
    // Level 2, the tertiary one, is read below. Without it all ranks stay 0, and no character
    // counts as plain.
    if (reference.size() < 3)
        return;
    struct Weights
    {
        char16_t unit;
        QByteArray primary;
        QByteArray tertiary;
    };
    std::vector<Weights> simple;
    for (char16_t c = FirstPrintable; c <= LastPrintable; ++c) {
        if (entangled[c])
            continue;
        const std::vector<QByteArray> levels = sortKeyLevels(collator, QStringView(&c, 1));
        if (levels.size() != reference.size() || levels[0].isEmpty())
            continue;
        bool sameElsewhere = true;
        for (size_t level = 1; level < levels.size(); ++level) {
            if (level != 2 && levels[level] != reference[level])
                sameElsewhere = false;
        }
        if (sameElsewhere)
            simple.push_back({c, levels[0], levels[2]});
    }
    std::sort(simple.begin(), simple.end(), [](const Weights &x, const Weights &y) {
        return x.primary != y.primary ? x.primary < y.primary : x.tertiary < y.tertiary;
    });
    // Primary ranks start at 1, as 0 marks a character that needs the collator. If a and A share a
    // primary weight, a has the lower tertiary and b comes next, they get 1 and 0, 1 and 1, 2 and
    // 0. At most 95 characters are ranked, so a byte is enough.
    quint8 primaryRank = 0;
    quint8 tertiaryRank = 0;
    for (size_t i = 0; i < simple.size(); ++i) {
        if (i == 0 || simple[i].primary != simple[i - 1].primary) {
            ++primaryRank;
            tertiaryRank = 0;
        } else if (simple[i].tertiary != simple[i - 1].tertiary) {
            ++tertiaryRank;
        }
        m_primaryRanks[simple[i].unit] = primaryRank;
        m_tertiaryRanks[simple[i].unit] = tertiaryRank;
    }
}

// Defined here, where KeyedCollator is a complete type, as the unique_ptr needs in order to delete
// it.
Collation::~Collation() = default;

std::unique_ptr<CollationEngine> Collation::engine() const
{
    if (m_keyed)
        return m_keyed->clone();
    return std::make_unique<QtEngine>(m_locale);
}
