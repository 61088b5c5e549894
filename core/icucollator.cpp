// SPDX-License-Identifier: MIT
// Where Qt orders texts through ICU: the same collator that QCollator opens, asked for the
// sort keys and the weights that QCollator hides.
#include "keyedcollator.h"

#include <QByteArray>

#include <algorithm>

#include <unicode/ucol.h>
#include <unicode/uset.h>

namespace {

// Qt compares empty texts first, whatever the collator would say of a text that weighs
// nothing; 2 when neither is empty.
int compareNonEmpty(QStringView a, QStringView b)
{
    if (a.isEmpty())
        return b.isEmpty() ? 0 : -1;
    return b.isEmpty() ? 1 : 2;
}

const UChar *icuUnits(QStringView text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

int32_t icuLength(QStringView text, qsizetype most = INT32_MAX)
{
    return int32_t(std::min(text.size(), most));
}

class IcuCollator : public KeyedCollator
{
public:
    explicit IcuCollator(const QLocale &locale)
        : m_locale(locale)
    {
        const QByteArray name = locale.bcp47Name().replace('-', '_').toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open(name.constData(), &status);
        if (U_FAILURE(status)) {
            m_collator = nullptr;
            return;
        }
        // The attributes QCollator sets.
        const auto set = [this](UColAttribute attribute, UColAttributeValue value) {
            UErrorCode ignored = U_ZERO_ERROR;
            ucol_setAttribute(m_collator, attribute, value, &ignored);
        };
        set(UCOL_NORMALIZATION_MODE, UCOL_ON);
        set(UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH);
        set(UCOL_NUMERIC_COLLATION, UCOL_OFF);
        set(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE);
    }
    ~IcuCollator() override
    {
        if (m_collator)
            ucol_close(m_collator);
    }
    IcuCollator(const IcuCollator &) = delete;
    IcuCollator &operator=(const IcuCollator &) = delete;

    bool isOpen() const { return m_collator != nullptr; }

    std::unique_ptr<KeyedCollator> clone() const override
    {
        return std::make_unique<IcuCollator>(m_locale);
    }

    int compare(QStringView a, QStringView b) override
    {
        const int empty = compareNonEmpty(a, b);
        if (empty != 2)
            return empty;
        return ucol_strcoll(m_collator, icuUnits(a), icuLength(a), icuUnits(b), icuLength(b));
    }

    void appendSortKey(QStringView text, QByteArray &key) override
    {
        // Qt puts an empty text before every other, also before one that weighs nothing.
        if (text.isEmpty())
            return;
        const qsizetype at = key.size();
        const int32_t length = icuLength(text, INT32_MAX / 4);
        qsizetype room = 16 + 2 * qsizetype(length);
        for (;;) {
            key.resize(at + room);
            const int32_t written = ucol_getSortKey(m_collator, icuUnits(text), length,
                reinterpret_cast<uint8_t *>(key.data() + at), int32_t(room));
            if (written <= room) {
                // Without the closing zero: keys compare as byte strings, a prefix first.
                key.resize(at + std::max(0, written - 1));
                return;
            }
            room = written;
        }
    }

    // Those of a contraction or a context made of ASCII alone, and those that expand to
    // several elements.
    std::vector<bool> entangledAscii() override
    {
        std::vector<bool> entangled(128, false);
        UErrorCode status = U_ZERO_ERROR;
        USet *contractions = uset_openEmpty();
        USet *expansions = uset_openEmpty();
        ucol_getContractionsAndExpansions(m_collator, contractions, expansions, true, &status);
        if (U_FAILURE(status))
            entangled.assign(128, true);
        for (USet *set : {contractions, expansions})
            markAsciiItems(set, entangled);
        uset_close(contractions);
        uset_close(expansions);
        return entangled;
    }

private:
    static void markAsciiItems(const USet *set, std::vector<bool> &entangled)
    {
        const int32_t items = uset_getItemCount(set);
        for (int32_t i = 0; i < items; ++i) {
            UChar32 first = 0;
            UChar32 last = 0;
            UChar text[64];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length = uset_getItem(set, i, &first, &last, text, 64, &status);
            if (U_FAILURE(status)) {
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

    QLocale m_locale;
    UCollator *m_collator = nullptr;
};

} // namespace

std::unique_ptr<KeyedCollator> openKeyedCollator(const QLocale &locale)
{
    auto collator = std::make_unique<IcuCollator>(locale);
    if (!collator->isOpen())
        return nullptr;
    return collator;
}
