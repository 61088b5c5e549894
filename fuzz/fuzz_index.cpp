// SPDX-License-Identifier: MIT
// Reads any bytes as an index, then checks the lines, the field split, each column's
// order, the matcher and the row filter against plain reference code, and the load spread
// over threads against the load on one.
//
// Input layout: byte 0 picks the split grain (low 3 bits), the thread count (bits 3-4)
// and the locale (bits 5-7); byte 1 picks the search term's length (low 4 bits) and how it
// is made (high bits); bytes 2 and 3 pick where in the text the term starts; the rest is
// the file.
#include "collation.h"
#include "indexloader.h"
#include "indexreader_testing.h"
#include "linestore.h"
#include "matcher.h"
#include "ranking/referenceranker.h"
#include "roworder.h"
#include "utf8.h"
#include "workerpool.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr qsizetype HeaderBytes = 4;

void check(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz_index: %s\n", what);
    std::abort();
}

const char *const Locales[] = {"C", "en_US", "sv_SE", "cs_CZ", "da_DK", "tr_TR", "ja_JP", "de_DE"};

struct Setting
{
    std::unique_ptr<Collation> collation;
    std::unique_ptr<ReferenceRanker> reference;
};

Setting &settingFor(int locale)
{
    static Setting settings[8];
    Setting &setting = settings[locale];
    if (!setting.collation) {
        const QLocale language(QString::fromLatin1(Locales[locale]));
        setting.collation = std::make_unique<Collation>(language);
        setting.reference = std::make_unique<ReferenceRanker>(*setting.collation);
    }
    return setting;
}

WorkerPool &poolOf(int threads)
{
    static WorkerPool one(1);
    static WorkerPool two(2);
    static WorkerPool seven(7);
    return threads == 1 ? one : threads == 2 ? two : seven;
}

// What the reader should see in the bytes: a UTF-8, UTF-16 or UTF-32 byte-order mark
// picks the encoding and is dropped; otherwise UTF-8 (the local 8-bit encoding on every
// Unix system Qt runs on). Nothing is lost: a byte that is no character becomes U+FFFD,
// and so do a surrogate that is not half of a pair and an incomplete code unit at the end.
QString referenceDecode(QByteArrayView bytes)
{
    const auto startsWith = [&](const char *mark, qsizetype length) {
        return bytes.size() >= length
            && QByteArrayView(bytes.data(), length) == QByteArrayView(mark, length);
    };
    QString text;
    if (startsWith("\xFF\xFE\x00\x00", 4) || startsWith("\x00\x00\xFE\xFF", 4)) {
        const bool little = bytes[0] == '\xFF';
        for (qsizetype at = 4; at < bytes.size(); at += 4) {
            if (bytes.size() - at < 4) {
                text.append(QChar::ReplacementCharacter);
                break;
            }
            char32_t value = 0;
            for (int i = 0; i < 4; ++i)
                value |= char32_t(uchar(bytes[at + i])) << (little ? 8 * i : 8 * (3 - i));
            if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                text.append(QChar::ReplacementCharacter);
            else if (QChar::requiresSurrogates(value))
                text.append(QChar(QChar::highSurrogate(value)))
                    .append(QChar(QChar::lowSurrogate(value)));
            else
                text.append(QChar(char16_t(value)));
        }
        return text;
    }
    if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2)) {
        const bool little = bytes[0] == '\xFF';
        for (qsizetype at = 2; at < bytes.size(); at += 2) {
            if (bytes.size() - at < 2) {
                text.append(QChar::ReplacementCharacter);
                break;
            }
            const char16_t low = uchar(bytes[at + (little ? 0 : 1)]);
            const char16_t high = uchar(bytes[at + (little ? 1 : 0)]);
            text.append(QChar(char16_t(high << 8 | low)));
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                text[i] = QChar::ReplacementCharacter;
        }
        return text;
    }
    // fromUtf8 drops one leading UTF-8 BOM itself and keeps any later U+FEFF.
    return QString::fromUtf8(bytes);
}

// Lines end at LF, CR LF or a lone CR; a last line needs no end.
QStringList referenceSplit(QStringView text)
{
    QStringList accepted;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = text.sliced(start, end - start);
        start = end + 1;
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n')
            ++start;
        if (!line.isEmpty() && !line.contains(u"//"))
            accepted.append(line.toString());
    }
    return accepted;
}

// The shown fields: the text before the first tab, split at every ':'.
QString referenceField(const QString &line, int column)
{
    return line.section(u'\t', 0, 0).section(u':', column, column);
}

QString storeLine(const LineStore &store, qsizetype line)
{
    return store.withUnits([&](const auto *units) {
        const qsizetype begin = store.lineStart(line);
        qsizetype end = begin;
        while (end < store.lineStart(line + 1) && units[end] != '\r' && units[end] != '\n')
            ++end;
        return unitsToString(units + begin, end - begin);
    });
}

void checkLines(const LineStore &store, const QStringList &reference)
{
    check(store.size() == reference.size(), "accepted line count");
    for (qsizetype i = 0; i < store.size(); ++i)
        check(storeLine(store, i) == reference[i], "line differs from the file");
}

// Each column's order against the reference ranker's, from this file's own field split.
void checkOrders(const LineStore &store, const QStringList &lines, const Setting &setting)
{
    std::vector<LineTexts> texts;
    for (const QString &line : lines)
        texts.push_back({referenceField(line, 0), referenceField(line, 1)});
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        const std::vector<quint32> expected = setting.reference->order(texts, column);
        const quint32 *const order = store.order(LineStore::Column(column));
        check(std::equal(expected.begin(), expected.end(), order),
            "column order differs from the reference ranker");
    }
}

void checkSameStore(const LineStore &a, const LineStore &b)
{
    check(a.size() == b.size() && a.isUtf16() == b.isUtf16(), "threads give other lines");
    for (qsizetype i = 0; i <= a.size(); ++i)
        check(a.lineStart(i) == b.lineStart(i), "threads give other line starts");
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        const quint32 *x = a.order(LineStore::Column(column));
        const quint32 *y = b.order(LineStore::Column(column));
        check(std::equal(x, x + a.size(), y), "threads give another order");
    }
}

QString chooseTerm(const QStringList &lines, const uint8_t *header)
{
    const QString text = lines.join(u'\n');
    const qsizetype length = header[1] & 0x0F;
    if (text.isEmpty() || length == 0)
        return QString();
    const qsizetype start = (qsizetype(header[2]) << 8 | header[3]) % text.size();
    QString term = text.sliced(start, qMin(length, text.size() - start));
    // A near miss: the same text with its last unit changed.
    if (header[1] & 0x40)
        term.back() = QChar(char16_t(term.back().unicode() + 1));
    return term;
}

void checkSearch(
    const LineStore &store, const QStringList &lines, const QString &term, WorkerPool &pool)
{
    const LineSet found = findMatchingLines(store, term, pool);
    qsizetype count = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool holds = lines[i].contains(term);
        check(found.contains(i) == holds, "matcher differs from QString::contains");
        count += holds;
    }
    check(found.count() == count, "matcher counts wrong");
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        const quint32 *const order = store.order(LineStore::Column(column));
        const UnitArray<quint32> rows = linesInOrder(order, found, pool);
        std::vector<quint32> expected;
        for (qsizetype i = 0; i < store.size(); ++i) {
            if (found.contains(order[i]))
                expected.push_back(order[i]);
        }
        check(std::equal(expected.begin(), expected.end(), rows.begin(), rows.end()),
            "rows differ from the order filtered by hand");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t noHeader[HeaderBytes] = {};
    const bool hasHeader = size >= size_t(HeaderBytes);
    const uint8_t *const header = hasHeader ? data : noHeader;
    const QByteArrayView bytes = hasHeader
        ? QByteArrayView(data + HeaderBytes, qsizetype(size) - HeaderBytes)
        : QByteArrayView(data, qsizetype(size));

    const Setting &setting = settingFor(header[0] >> 5);
    const IndexLoadResult whole = loadIndexBytes(bytes, *setting.collation, poolOf(1));
    check(whole.ok(), "reader refused a small input");

    // The same bytes split in small pieces over several threads; in long inputs the pieces
    // grow with the text, so that a run stays short and its pieces still meet inside lines.
    IndexReadOptions options;
    IndexReadTesting::setSplitGrain(options, (1 + (header[0] & 7)) * (1 + bytes.size() / 4096));
    const int threads = (header[0] >> 3 & 3) == 0 ? 2 : 7;
    const IndexLoadResult spread
        = loadIndexBytes(bytes, *setting.collation, poolOf(threads), options);
    check(spread.ok(), "reader refused a small input on threads");
    checkSameStore(*whole.lines, *spread.lines);

    const QStringList lines = referenceSplit(referenceDecode(bytes));
    checkLines(*whole.lines, lines);
    checkOrders(*whole.lines, lines, setting);
    checkSearch(*whole.lines, lines, chooseTerm(lines, header), poolOf(threads));
    checkSearch(*whole.lines, lines, QString(), poolOf(1));
    return 0;
}
