// SPDX-License-Identifier: MIT
// Where Qt orders texts through Windows: the platform's own sort keys, which byte for byte
// order texts as the comparison QCollator makes through the same locale.
#include "keyedcollator.h"

#include <QCollator>
#include <QStringList>

#include <windows.h>

#include <algorithm>
#include <climits>

namespace {

LPCWSTR wide(QStringView text)
{
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

int signOf(int value)
{
    return (value > 0) - (value < 0);
}

// Comparison goes through QCollator, so that it is Qt's to the letter; keys come from
// LCMapStringW, as QCollator::sortKey makes them, straight into the caller's bytes.
class WindowsCollator : public KeyedCollator
{
public:
    WindowsCollator(const QLocale &locale, LCID id)
        : m_locale(locale)
        , m_id(id)
        , m_collator(locale)
    { }

    std::unique_ptr<KeyedCollator> clone() const override
    {
        return std::make_unique<WindowsCollator>(m_locale, m_id);
    }

    int compare(QStringView a, QStringView b) override { return m_collator.compare(a, b); }

    void appendSortKey(QStringView text, QByteArray &key) override
    {
        // Qt puts an empty text before every other, also before one that weighs nothing.
        if (text.isEmpty())
            return;
        const int length = int(std::min<qsizetype>(text.size(), INT_MAX / 16));
        const qsizetype at = key.size();
        qsizetype room = 16 + 8 * qsizetype(length);
        for (;;) {
            key.resize(at + room);
            const int written = LCMapStringW(m_id, LCMAP_SORTKEY, wide(text), length,
                reinterpret_cast<LPWSTR>(key.data() + at), int(room));
            if (written > 0) {
                // Without the closing zero: keys compare as byte strings, a prefix first.
                key.resize(at + written - 1);
                return;
            }
            const int needed = LCMapStringW(m_id, LCMAP_SORTKEY, wide(text), length, nullptr, 0);
            if (needed <= room) {
                key.resize(at);
                return;
            }
            room = needed;
        }
    }

    // Windows names no contractions: a pair of letters whose primary weights are not
    // those of its two letters is one, and so is a letter weighing other than one element.
    std::vector<bool> entangledAscii() override
    {
        std::vector<bool> entangled(128, false);
        QByteArray primaries[128];
        for (char16_t c = 0x20; c < 0x7F; ++c)
            primaries[c] = primaryOf(QStringView(&c, 1));
        const qsizetype elementBytes = primaries[u'a'].size();
        for (char16_t x = 0x20; x < 0x7F; ++x) {
            if (!QChar(x).isLetter())
                continue;
            if (primaries[x].size() != elementBytes)
                entangled[x] = true;
            for (char16_t y = 0x20; y < 0x7F; ++y) {
                const char16_t pair[2] = {x, y};
                if (QChar(y).isLetter()
                    && primaryOf(QStringView(pair, 2)) != primaries[x] + primaries[y])
                    entangled[x] = entangled[y] = true;
            }
        }
        return entangled;
    }

    // Whether the keys order every probe as QCollator::compare does, equal where it says
    // equal: if the locale that Qt hands Windows is not this one, some probe tells.
    bool ordersAsQt()
    {
        const QStringList probes = probeTexts();
        std::vector<QByteArray> keys(size_t(probes.size()));
        for (qsizetype i = 0; i < probes.size(); ++i)
            appendSortKey(probes[i], keys[size_t(i)]);
        for (qsizetype i = 0; i < probes.size(); ++i) {
            for (qsizetype j = 0; j < probes.size(); ++j) {
                const int byKeys = signOf(QByteArrayView(keys[size_t(i)]).compare(keys[size_t(j)]));
                if (byKeys != signOf(m_collator.compare(probes[i], probes[j])))
                    return false;
            }
        }
        return true;
    }

private:
    QByteArray primaryOf(QStringView text) { return sortKeyLevels(*this, text).front(); }

    // Texts that order differently from one locale, or one kind of sort, to the next.
    static QStringList probeTexts()
    {
        return QString::fromUtf16(
            u"a A b z Z ch cz d ll lz m aa az \u00E5 \u00E4 ae af \u00F6 o oe \u00FC u ue v w "
            u"y \u0131 i I \u0130 cs dz dzs gy ny sz zs \u00DF ss \u00E6 \u00F8 \u00FE th "
            u"\u00F0 \u00E9 e f 1 10 2 -a a-b ab 'a a_b co-op coop \u30A2 \u3042 \u4E2D \u6587")
            .split(u' ');
    }

    QLocale m_locale;
    LCID m_id;
    QCollator m_collator;
};

} // namespace

std::unique_ptr<KeyedCollator> openKeyedCollator(const QLocale &locale)
{
    // Qt hands Windows a locale of its own choosing from the locale's name; the first of
    // these that orders as Qt does is that one, or sorts the same.
    QString name = locale.name();
    name.replace(u'_', u'-');
    for (const LCID id : {LocaleNameToLCID(wide(locale.bcp47Name()), 0),
             LocaleNameToLCID(wide(name), 0), LCID(LOCALE_USER_DEFAULT)}) {
        if (id == 0)
            continue;
        auto collator = std::make_unique<WindowsCollator>(locale, id);
        if (collator->ordersAsQt())
            return collator;
    }
    return nullptr;
}
