// SPDX-License-Identifier: MIT
#include "collation.h"

#include <QCollator>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

#ifdef OXBROOK_HAVE_ICU
#include <unicode/ucol.h>
#include <unicode/uset.h>
#endif

namespace {

constexpr char16_t FirstPrintable = 0x20;
constexpr char16_t LastPrintable = 0x7E;

class QtEngine : public CollationEngine
{
public:
    explicit QtEngine(const QLocale &locale)
        : m_collator(locale)
    { }
    int compare(QStringView a, QStringView b) override { return m_collator.compare(a, b); }
    void appendSortKey(QStringView, QByteArray &) override { }

private:
    QCollator m_collator;
};

#ifdef OXBROOK_HAVE_ICU
// Qt compares empty texts first, whatever the collator would say of a text that weighs
// nothing; 2 when neither is empty.
int compareNonEmpty(QStringView a, QStringView b)
{
    if (a.isEmpty())
        return b.isEmpty() ? 0 : -1;
    return b.isEmpty() ? 1 : 2;
}

// The same collator that QCollator opens, with the attributes it sets.
class IcuEngine : public CollationEngine
{
public:
    explicit IcuEngine(const QLocale &locale)
    {
        const QByteArray name = locale.bcp47Name().replace('-', '_').toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open(name.constData(), &status);
        if (U_FAILURE(status)) {
            m_collator = nullptr;
            return;
        }
        const auto set = [this](UColAttribute attribute, UColAttributeValue value) {
            UErrorCode ignored = U_ZERO_ERROR;
            ucol_setAttribute(m_collator, attribute, value, &ignored);
        };
        set(UCOL_NORMALIZATION_MODE, UCOL_ON);
        set(UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH);
        set(UCOL_NUMERIC_COLLATION, UCOL_OFF);
        set(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE);
    }
    ~IcuEngine() override
    {
        if (m_collator)
            ucol_close(m_collator);
    }
    IcuEngine(const IcuEngine &) = delete;
    IcuEngine &operator=(const IcuEngine &) = delete;

    bool isOpen() const { return m_collator != nullptr; }

    int compare(QStringView a, QStringView b) override
    {
        const int empty = compareNonEmpty(a, b);
        if (empty != 2)
            return empty;
        return ucol_strcoll(m_collator, reinterpret_cast<const UChar *>(a.utf16()),
            int32_t(std::min<qsizetype>(a.size(), INT32_MAX)),
            reinterpret_cast<const UChar *>(b.utf16()),
            int32_t(std::min<qsizetype>(b.size(), INT32_MAX)));
    }

    void appendSortKey(QStringView text, QByteArray &key) override
    {
        // Qt puts an empty text before every other, also before one that weighs nothing.
        if (text.isEmpty())
            return;
        const qsizetype at = key.size();
        const int32_t length = int32_t(std::min<qsizetype>(text.size(), INT32_MAX / 4));
        qsizetype room = 16 + 2 * qsizetype(length);
        for (;;) {
            key.resize(at + room);
            const int32_t written
                = ucol_getSortKey(m_collator, reinterpret_cast<const UChar *>(text.utf16()), length,
                    reinterpret_cast<uint8_t *>(key.data() + at), int32_t(room));
            if (written <= room) {
                // Without the closing zero: keys compare as byte strings, a prefix first.
                key.resize(at + std::max(0, written - 1));
                return;
            }
            room = written;
        }
    }

    // The ASCII characters that do not weigh one element of their own: those of a
    // contraction or a context made of ASCII alone, and those that expand to several.
    std::vector<bool> entangledAscii() const
    {
        std::vector<bool> entangled(128, false);
        UErrorCode status = U_ZERO_ERROR;
        USet *contractions = uset_openEmpty();
        USet *expansions = uset_openEmpty();
        ucol_getContractionsAndExpansions(m_collator, contractions, expansions, true, &status);
        if (U_FAILURE(status))
            entangled.assign(128, true);
        for (USet *set : {contractions, expansions}) {
            const int32_t items = uset_getItemCount(set);
            for (int32_t i = 0; i < items; ++i) {
                UChar32 first = 0;
                UChar32 last = 0;
                UChar text[64];
                UErrorCode itemStatus = U_ZERO_ERROR;
                const int32_t length = uset_getItem(set, i, &first, &last, text, 64, &itemStatus);
                if (U_FAILURE(itemStatus)) {
                    entangled.assign(128, true);
                    continue;
                }
                if (length == 0) {
                    for (UChar32 c = first; c <= last && c < 128; ++c)
                        entangled[size_t(c)] = true;
                }
                // A string with a unit beyond ASCII never occurs within ASCII text.
                if (std::all_of(text, text + length, [](UChar unit) { return unit < 128; })) {
                    for (int32_t k = 0; k < length; ++k)
                        entangled[text[k]] = true;
                }
            }
        }
        uset_close(contractions);
        uset_close(expansions);
        return entangled;
    }

private:
    UCollator *m_collator = nullptr;
};

// A sort key cut at its level separators (byte 1).
std::vector<QByteArray> sortKeyLevels(IcuEngine &engine, char16_t c)
{
    QByteArray key;
    engine.appendSortKey(QStringView(&c, 1), key);
    const QList<QByteArray> levels = key.split('\x01');
    return std::vector<QByteArray>(levels.begin(), levels.end());
}

// Ranks the printable ASCII characters that order without the collator, by their
// primary weights and, within one primary, by their tertiary weights; 0 for the others.
void rankSimpleCharacters(
    IcuEngine &icu, std::array<quint8, 128> &primaryRanks, std::array<quint8, 128> &tertiaryRanks)
{
    const std::vector<bool> entangled = icu.entangledAscii();
    // A character orders without the collator when it weighs one element with a primary
    // weight, and every level but the primary and the tertiary is the same as a's.
    const std::vector<QByteArray> reference = sortKeyLevels(icu, u'a');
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
        const std::vector<QByteArray> levels = sortKeyLevels(icu, c);
        if (levels.size() != reference.size() || levels.size() < 3 || levels[0].isEmpty())
            continue;
        bool sameElsewhere = true;
        for (size_t level = 1; level < levels.size(); ++level) {
            if (level != 2 && levels[level] != reference[level])
                sameElsewhere = false;
        }
        if (sameElsewhere)
            simple.push_back({c, levels[0], levels[2]});
    }
    if (simple.empty() || reference.size() < 3)
        return;
    std::sort(simple.begin(), simple.end(), [](const Weights &a, const Weights &b) {
        return a.primary != b.primary ? a.primary < b.primary : a.tertiary < b.tertiary;
    });
    quint8 primaryRank = 0;
    quint8 tertiaryRank = 0;
    for (size_t i = 0; i < simple.size(); ++i) {
        if (i == 0 || simple[i].primary != simple[i - 1].primary) {
            ++primaryRank;
            tertiaryRank = 0;
        } else if (simple[i].tertiary != simple[i - 1].tertiary) {
            ++tertiaryRank;
        }
        primaryRanks[simple[i].unit] = primaryRank;
        tertiaryRanks[simple[i].unit] = tertiaryRank;
    }
}
#endif

} // namespace

Collation::Collation(const QLocale &locale)
    : m_locale(locale)
    , m_codeUnitOrder(locale.language() == QLocale::C)
{
    if (m_codeUnitOrder)
        return;
#ifdef OXBROOK_HAVE_ICU
    IcuEngine icu(locale);
    m_sortKeys = icu.isOpen();
    if (m_sortKeys)
        rankSimpleCharacters(icu, m_primaryRanks, m_tertiaryRanks);
#endif
}

Collation::~Collation() = default;

std::unique_ptr<CollationEngine> Collation::engine() const
{
#ifdef OXBROOK_HAVE_ICU
    if (m_sortKeys)
        return std::make_unique<IcuEngine>(m_locale);
#endif
    return std::make_unique<QtEngine>(m_locale);
}
