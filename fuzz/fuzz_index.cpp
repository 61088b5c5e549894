// Reads any bytes as an index, then checks the lines, the field split, the column ranks,
// the matcher and the row order against plain reference code.
//
// Input layout: byte 0 seeds how the bytes are cut into pieces for LineStoreBuilder,
// byte 1 picks the search term's length (low 4 bits) and how it is made (high bits),
// bytes 2 and 3 pick where in the text the term starts; the rest is the file.
#include "fields.h"
#include "indexreader.h"
#include "linestore.h"
#include "linestorebuilder.h"
#include "matcher.h"
#include "roworder.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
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

// Small deterministic generator for piece sizes.
class PieceSizes
{
public:
    explicit PieceSizes(uint8_t seed)
        : m_state(0x9E3779B9u ^ (uint32_t(seed) * 0x01000193u))
        , m_largest(1 + seed % 64)
    { }

    qsizetype next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // Now and then an empty piece, which must change nothing.
        return m_state % 11 == 0 ? 0 : qsizetype(1 + m_state % m_largest);
    }

private:
    uint32_t m_state;
    uint32_t m_largest;
};

// What the reader should see in the bytes: a UTF-8, UTF-16 or UTF-32 byte-order mark
// picks the encoding and is dropped; otherwise UTF-8 (the local 8-bit encoding on every
// Unix system Qt runs on). Nothing is lost: a byte that is no character becomes U+FFFD,
// and so does an incomplete code unit at the end.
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
            if (value > 0x10FFFF)
                text.append(QChar::ReplacementCharacter);
            else if (QChar::requiresSurrogates(value))
                text.append(QChar(QChar::highSurrogate(value)))
                    .append(QChar(QChar::lowSurrogate(value)));
            else
                text.append(QChar(char16_t(value))); // a lone surrogate stays, as in UTF-16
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
        return text;
    }
    // fromUtf8 drops one leading UTF-8 BOM itself and keeps any later U+FEFF.
    return QString::fromUtf8(bytes);
}

struct ReferenceLines
{
    std::vector<QStringView> accepted;
    qsizetype total = 0;
    qsizetype empty = 0;
    qsizetype comments = 0;
};

// Lines end at LF, CR LF or a lone CR; a last line needs no end.
ReferenceLines referenceSplit(QStringView text)
{
    ReferenceLines lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = text.sliced(start, end - start);
        start = end + 1;
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n')
            ++start;
        ++lines.total;
        if (line.isEmpty())
            ++lines.empty;
        else if (line.contains(u"//"))
            ++lines.comments;
        else
            lines.accepted.push_back(line);
    }
    return lines;
}

// The shown fields: the text before the first tab, split at every ':'.
LineFields referenceFields(QStringView line)
{
    const QList<QStringView> beforeTab = line.split(u'\t');
    const QList<QStringView> fields = beforeTab.first().split(u':');
    return {fields[0], fields.size() > 1 ? fields[1] : QStringView()};
}

void checkSameStore(const LineStore &a, const LineStore &b, const char *what)
{
    check(a.text() == b.text(), what);
    check(a.lineStarts() == b.lineStarts(), what);
    check(a.emptyLinesSkipped() == b.emptyLinesSkipped(), what);
    check(a.commentLinesSkipped() == b.commentLinesSkipped(), what);
    for (int column = 0; column < LineStore::ColumnCount; ++column)
        check(a.ranks(LineStore::Column(column)) == b.ranks(LineStore::Column(column)), what);
}

void checkLines(const LineStore &store, const ReferenceLines &reference)
{
    check(store.size() == qsizetype(reference.accepted.size()), "accepted line count");
    check(store.emptyLinesSkipped() == reference.empty, "empty lines skipped");
    check(store.commentLinesSkipped() == reference.comments, "comment lines skipped");
    check(store.size() + store.emptyLinesSkipped() + store.commentLinesSkipped() == reference.total,
        "accepted + skipped is not every line");
    check(store.lineStarts().back() == store.text().size(), "last line start");
    const QString text = store.text().toString();
    for (qsizetype i = 0; i < store.size(); ++i) {
        const QString line = store.line(i);
        check(!line.isEmpty(), "empty line accepted");
        check(!line.contains(u'\n') && !line.contains(u'\r'), "line end inside a line");
        check(!line.contains(u"//"), "comment accepted");
        check(line == reference.accepted[size_t(i)], "line differs from the file");
        check(text[store.lineStarts()[size_t(i) + 1] - 1] == u'\n', "line not closed");

        const LineFields fields = splitFields(line);
        const LineFields expected = referenceFields(line);
        check(fields.imageFile == expected.imageFile, "image file field");
        check(fields.textureName == expected.textureName, "texture name field");
        check(fieldOf(line, 0) == expected.imageFile, "fieldOf 0");
        check(fieldOf(line, 1) == expected.textureName, "fieldOf 1");
        check(store.field(i, 0) == expected.imageFile, "store field 0");
        check(store.field(i, 1) == expected.textureName, "store field 1");
    }
}

// Ranks must order lines as comparing their fields does, equal texts sharing a rank,
// with no gaps.
void checkRanks(const LineStore &store, LineStore::Column column)
{
    const std::vector<quint32> &ranks = store.ranks(column);
    check(qsizetype(ranks.size()) == store.size(), "rank count");
    std::vector<QString> fields;
    for (qsizetype i = 0; i < store.size(); ++i)
        fields.push_back(store.field(i, column));
    std::vector<qsizetype> order(fields.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return fields[a].compare(fields[b]) < 0; });
    for (size_t k = 0; k < order.size(); ++k) {
        const quint32 rank = ranks[size_t(order[k])];
        if (k == 0) {
            check(rank == 0, "lowest rank is not 0");
            continue;
        }
        const quint32 before = ranks[size_t(order[k - 1])];
        if (fields[order[k - 1]].compare(fields[order[k]]) == 0)
            check(rank == before, "equal fields, different ranks");
        else
            check(rank == before + 1, "ranks out of order or not dense");
    }
}

void checkOrder(const std::vector<quint32> &rows, const std::vector<quint32> &ranks, bool ascending)
{
    for (size_t k = 1; k < rows.size(); ++k) {
        const quint32 before = ranks[rows[k - 1]];
        const quint32 rank = ranks[rows[k]];
        check(ascending ? before <= rank : before >= rank, "rows out of rank order");
        if (before == rank)
            check(rows[k - 1] < rows[k], "equal ranks not in file order");
    }
}

QString chooseTerm(const LineStore &store, const uint8_t *header)
{
    const QString text = store.text().toString();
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

void checkSearch(const LineStore &store, const QString &term, LineStore::Column column)
{
    const std::vector<quint32> hits = findMatchingLines(store, term);
    std::vector<quint32> expected;
    for (qsizetype i = 0; i < store.size(); ++i) {
        if (store.line(i).contains(term))
            expected.push_back(quint32(i));
    }
    check(hits == expected, "matcher differs from QStringView::contains");

    const std::vector<quint32> &ranks = store.ranks(column);
    const std::vector<quint32> ascending = orderedRows(hits, ranks, Qt::AscendingOrder);
    checkOrder(ascending, ranks, true);
    std::vector<quint32> descending = orderedRows(hits, ranks, Qt::DescendingOrder);
    std::reverse(descending.begin(), descending.end());
    check(ascending == descending, "descending order is not ascending reversed");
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

    const LineStorePtr whole = readIndexBytes(bytes);
    check(whole != nullptr, "reader refused a small input");

    // The same bytes in pieces, with a size hint that is often wrong.
    PieceSizes pieces(header[0]);
    LineStoreBuilder builder(header[0] & 1 ? bytes.size() : 0);
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype piece = qMin(pieces.next(), bytes.size() - at);
        check(builder.append(bytes.sliced(at, piece)), "builder refused a piece");
        at += piece;
    }
    const LineStorePtr chunked = builder.finish();
    check(chunked != nullptr, "builder refused a small input");
    checkSameStore(*whole, *chunked, "pieces give other lines than the whole");

    const QString decoded = referenceDecode(bytes);
    checkLines(*whole, referenceSplit(decoded));
    checkRanks(*whole, LineStore::ImageFileColumn);
    checkRanks(*whole, LineStore::TextureNameColumn);

    const LineStore::Column column
        = header[1] & 0x20 ? LineStore::TextureNameColumn : LineStore::ImageFileColumn;
    checkSearch(*whole, chooseTerm(*whole, header), column);
    checkSearch(*whole, QString(), column);
    return 0;
}
