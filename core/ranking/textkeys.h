// SPDX-License-Identifier: MIT
#ifndef RANKING_TEXTKEYS_H
#define RANKING_TEXTKEYS_H

#include "collation.h"
#include "columntexts.h"
#include "keys.h"
#include "prefetch.h"

#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <array>

// The kinds of key (see keys.h) made straight from a column's texts.
namespace ranking {

// The texts that a kind of key is made from: all of a column's, or those of `ids` (item i
// is text ids[i]). It gives the members of keys.h that read the texts, not their keys.
template<typename Char> class ColumnTextsView
{
public:
    ColumnTextsView(const ColumnReader<Char> &reader, const ColumnTexts &texts, const quint32 *ids)
        : m_reader(reader)
        , m_texts(texts)
        , m_ids(ids)
    { }

    // Asks for what length(i) reads, ahead of reading it.
    void fetchLength(qsizetype i) const { prefetch(m_texts.spans.data() + id(i)); }

    // Reading a text at random waits on two reads in turn: its span, then its units.
    // Each of these asks for one of them, so that a loop over many texts can ask for all
    // of theirs, step by step, before it reads any.
    void fetchSpan(qsizetype i) const { fetchLength(i); }
    // Its first and last units: the whole of a short text.
    void fetchUnits(qsizetype i) const
    {
        const qsizetype text = id(i);
        const Char *const from = units(text);
        prefetch(from);
        if (unitCount(text) > 1)
            prefetch(from + unitCount(text) - 1);
    }

    // Whether two texts are copies of one another, so that every key of theirs is equal.
    bool sameText(qsizetype a, qsizetype b) const
    {
        const qsizetype x = id(a);
        const qsizetype y = id(b);
        const quint32 length = unitCount(x);
        return length == unitCount(y) && std::equal(units(x), units(x) + length, units(y));
    }

protected:
    qsizetype id(qsizetype i) const { return m_ids ? m_ids[i] : i; }
    const Char *units(qsizetype text) const { return m_reader.text(m_texts, text); }
    quint32 unitCount(qsizetype text) const { return m_texts.spans[size_t(text)].length; }

private:
    const ColumnReader<Char> &m_reader;
    const ColumnTexts &m_texts;
    const quint32 *const m_ids;
};

// A kind of key (see keys.h) over the texts' own code units, for the C locale: UTF-8 bytes,
// with the two lead bytes of U+E000 to U+FFFF moved above those of four-byte sequences so
// that the bytes compare as UTF-16 units do; or UTF-16 units, two bytes each.
template<typename Char> class CodeUnitKeys : public ColumnTextsView<Char>
{
    using ColumnTextsView<Char>::id;
    using ColumnTextsView<Char>::units;
    using ColumnTextsView<Char>::unitCount;

public:
    // Keys may start at any multiple of this many bytes.
    static constexpr qsizetype UnitBytes = sizeof(Char);

    CodeUnitKeys(const ColumnReader<Char> &reader, const ColumnTexts &texts, const quint32 *ids)
        : ColumnTextsView<Char>(reader, texts, ids)
    {
        m_remap = sizeof(Char) == 1 && texts.widest >= 0xEE;
        for (int byte = 0; byte < 256; ++byte)
            m_bytes[size_t(byte)] = quint8(byte);
        m_bytes[0xEE] = 0xF5;
        m_bytes[0xEF] = 0xF6;
    }

    quint32 length(qsizetype i) const { return unitCount(id(i)) * quint32(sizeof(Char)); }

    quint64 keyAt(qsizetype i, qsizetype offset) const
    {
        const qsizetype text = id(i);
        const Char *const from = units(text);
        const qsizetype count = unitCount(text);
        quint64 key = 0;
        if constexpr (sizeof(Char) == 1) {
            const qsizetype available = std::clamp<qsizetype>(count - offset, 0, KeyBytes);
            if (available == KeyBytes && !m_remap)
                return qFromBigEndian<quint64>(from + offset);
            for (qsizetype b = 0; b < KeyBytes; ++b)
                key = key << 8 | (b < available ? m_bytes[from[offset + b]] : 0);
        } else {
            const qsizetype first = offset / 2;
            for (qsizetype u = 0; u < KeyBytes / 2; ++u)
                key = key << 16 | (first + u < count ? from[first + u] : 0);
        }
        return key;
    }

    int compare(qsizetype a, qsizetype b, qsizetype offset) const
    {
        return compareKeys(*this, a, b, offset);
    }

private:
    bool m_remap = false;
    std::array<quint8, 256> m_bytes {};
};

// A kind of key (see keys.h) for texts whose every unit orders without the collator: the
// primary rank of each unit, a zero, then the tertiary rank of each unit. Byte for byte
// these compare as the collator compares the texts.
template<typename Char> class PlainCollationKeys : public ColumnTextsView<Char>
{
    using ColumnTextsView<Char>::id;
    using ColumnTextsView<Char>::units;
    using ColumnTextsView<Char>::unitCount;

public:
    static constexpr qsizetype UnitBytes = 1;

    PlainCollationKeys(const ColumnReader<Char> &reader, const ColumnTexts &texts,
        const quint32 *ids, const Collation &collation)
        : ColumnTextsView<Char>(reader, texts, ids)
        , m_primary(collation.primaryRanks())
        , m_tertiary(collation.tertiaryRanks())
    { }

    quint32 length(qsizetype i) const { return unitCount(id(i)) * 2 + 1; }

    quint64 keyAt(qsizetype i, qsizetype offset) const
    {
        const qsizetype text = id(i);
        const Char *const from = units(text);
        const qsizetype count = unitCount(text);
        if (offset + KeyBytes <= count) {
            const Char *const u = from + offset;
            const auto p = [&](int k) { return quint64(m_primary[u[k]]) << (56 - 8 * k); };
            return p(0) | p(1) | p(2) | p(3) | p(4) | p(5) | p(6) | p(7);
        }
        quint64 key = 0;
        for (qsizetype at = offset; at < offset + KeyBytes; ++at) {
            quint8 byte = 0;
            if (at < count)
                byte = m_primary[from[at]];
            else if (at > count && at <= 2 * count)
                byte = m_tertiary[from[at - count - 1]];
            key = key << 8 | byte;
        }
        return key;
    }

    int compare(qsizetype a, qsizetype b, qsizetype offset) const
    {
        // Copies of one text are common, and equal units mean equal keys.
        if (this->sameText(a, b))
            return 0;
        return compareKeys(*this, a, b, offset);
    }

private:
    const std::array<quint8, 128> &m_primary;
    const std::array<quint8, 128> &m_tertiary;
};

} // namespace ranking

#endif // RANKING_TEXTKEYS_H
