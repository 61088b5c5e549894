#include "linestorebuilder.h"

#include "columnranks.h"
#include "memorypolicy.h"
#include "textscan.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr qsizetype BomProbeBytes = 4;
constexpr qsizetype MaxUtf8SequenceBytes = 4;
// Far beyond any memory, but keeps the size arithmetic below from overflowing.
constexpr qsizetype MaxTextUnits = std::numeric_limits<qsizetype>::max() / 8;

bool isUtf8Continuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

qsizetype utf8SequenceLength(uchar lead)
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF8 ? 4 : 1;
}

qsizetype codeUnitBytes(QStringConverter::Encoding encoding)
{
    switch (encoding) {
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
        return 2;
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        return 4;
    default:
        return 1;
    }
}

// Whole UTF-32 code units only. Qt 6.4 turns a value past U+10FFFF into two unrelated
// UTF-16 units; it is no character, so it becomes U+FFFD like any byte that does not
// decode. A surrogate value stays one unit, as in UTF-16.
QChar *decodeUtf32(QChar *out, QByteArrayView bytes, bool littleEndian)
{
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4) {
        const void *const unit = bytes.data() + at;
        const char32_t value
            = littleEndian ? qFromLittleEndian<quint32>(unit) : qFromBigEndian<quint32>(unit);
        if (value > QChar::LastValidCodePoint) {
            *out++ = QChar::ReplacementCharacter;
        } else if (QChar::requiresSurrogates(value)) {
            *out++ = QChar(QChar::highSurrogate(value));
            *out++ = QChar(QChar::lowSurrogate(value));
        } else {
            *out++ = QChar(char16_t(value));
        }
    }
    return out;
}

// Grows a buffer to hold `needed` units, at least doubling it so appending stays linear.
template<typename Text> void makeRoom(Text &text, qsizetype needed)
{
    if (needed > text.size())
        text.resize(qMax(needed, qMin(text.size() * 2, MaxTextUnits)));
}

bool isAscii(QByteArrayView bytes)
{
    uchar seen = 0;
    for (char byte : bytes)
        seen |= uchar(byte);
    return seen < 0x80;
}

} // namespace

LineStoreBuilder::LineStoreBuilder(qsizetype expectedBytes)
    : m_expectedBytes(qMax<qsizetype>(expectedBytes, 0))
    , m_store(new LineStore)
{ }

void LineStoreBuilder::startDecoding()
{
    // A BOM decides the encoding and is not part of the text. Stripping it here, and
    // keeping U+FEFF everywhere else, lets every piece be decoded on its own.
    qsizetype bomLength = 0;
    if (auto detected = QStringConverter::encodingForData(m_pending)) {
        m_encoding = *detected;
        bomLength = m_encoding == QStringConverter::Utf8 ? 3 : codeUnitBytes(m_encoding);
    }
    m_pending.remove(0, bomLength);
#ifdef Q_OS_WIN
    m_cutAfterAscii = m_encoding == QStringConverter::Utf8;
#else
    // Qt takes the local 8-bit encoding of every Unix system to be UTF-8.
    m_cutAfterAscii
        = m_encoding == QStringConverter::Utf8 || m_encoding == QStringConverter::System;
#endif
    m_decoder.emplace(
        m_encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // Sized for the whole file at once; pages the text never reaches are never touched.
    const qsizetype capacity = qMin(m_decoder->requiredSpace(m_expectedBytes) + 1, MaxTextUnits);
    m_store->m_latin1Text.resize(capacity);
    preferHugePages(m_store->m_latin1Text.data(), size_t(capacity));
}

// Where a piece can end so that decoding the pieces one by one gives what decoding the
// whole would: after a complete character, and never inside a surrogate pair.
qsizetype LineStoreBuilder::safeCut(QByteArrayView bytes) const
{
    const qsizetype size = bytes.size();
    const auto byteAt = [&](qsizetype i) { return uchar(bytes[i]); };
    switch (m_encoding) {
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE: {
        qsizetype cut = size & ~qsizetype(1);
        if (cut >= 2) {
            const uchar high
                = m_encoding == QStringConverter::Utf16LE ? byteAt(cut - 1) : byteAt(cut - 2);
            if ((high & 0xFC) == 0xD8)
                cut -= 2;
        }
        return cut;
    }
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        return size & ~qsizetype(3);
    default:
        break;
    }
    if (m_cutAfterAscii) {
        // Cut before the last lead byte unless its sequence is complete.
        for (qsizetype i = size - 1; i >= 0 && i >= size - MaxUtf8SequenceBytes; --i) {
            if (!isUtf8Continuation(byteAt(i)))
                return i + utf8SequenceLength(byteAt(i)) <= size ? size : i;
        }
        return size;
    }
    // Any other local encoding: LF never stands inside a multi-byte character.
    const qsizetype lastLf = bytes.lastIndexOf('\n');
    return lastLf < 0 ? 0 : lastLf + 1;
}

QChar *LineStoreBuilder::decodeInto(QChar *out, QByteArrayView bytes)
{
    if (m_encoding == QStringConverter::Utf32LE || m_encoding == QStringConverter::Utf32BE)
        return decodeUtf32(out, bytes, m_encoding == QStringConverter::Utf32LE);
    return m_decoder->appendToBuffer(out, bytes);
}

bool LineStoreBuilder::decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    const qsizetype room = m_decoder->requiredSpace(bytes.size());
    if (bytes.size() > MaxTextUnits || room > MaxTextUnits - m_used - 1)
        return false;
    if (!m_store->m_latin1) {
        // Past the first character beyond Latin-1: decode straight into the text.
        QString &text = m_store->m_utf16Text;
        makeRoom(text, m_used + room + 1);
        m_used = decodeInto(text.data() + m_used, bytes) - text.constData();
        return true;
    }
    if (m_cutAfterAscii && isAscii(bytes))
        return appendAscii(bytes);
    if (m_decoded.size() < room)
        m_decoded.resize(room);
    const QChar *const end = decodeInto(m_decoded.data(), bytes);
    return appendUnits(m_decoded.constData(), end - m_decoded.constData());
}

// ASCII reads the same in UTF-8 and in Latin-1: such a piece needs no decoding.
bool LineStoreBuilder::appendAscii(QByteArrayView bytes)
{
    QByteArray &text = m_store->m_latin1Text;
    makeRoom(text, m_used + bytes.size() + 1);
    std::memcpy(text.data() + m_used, bytes.data(), size_t(bytes.size()));
    m_used += bytes.size();
    return true;
}

bool LineStoreBuilder::appendUnits(const QChar *units, qsizetype count)
{
    if (m_store->m_latin1) {
        char16_t widest = 0;
        for (qsizetype i = 0; i < count; ++i)
            widest |= units[i].unicode();
        if (widest > 0xFF)
            switchToUtf16();
    }
    if (!m_store->m_latin1) {
        QString &text = m_store->m_utf16Text;
        makeRoom(text, m_used + count + 1);
        std::copy(units, units + count, text.data() + m_used);
        m_used += count;
        return true;
    }
    QByteArray &text = m_store->m_latin1Text;
    makeRoom(text, m_used + count + 1);
    char *const out = text.data() + m_used;
    for (qsizetype i = 0; i < count; ++i)
        out[i] = char(units[i].unicode());
    m_used += count;
    return true;
}

// The first character beyond Latin-1: what was kept a byte a character so far widens,
// and the rest of the file decodes straight into UTF-16.
void LineStoreBuilder::switchToUtf16()
{
    QByteArray &bytes = m_store->m_latin1Text;
    QString &text = m_store->m_utf16Text;
    text.resize(qMax(bytes.size(), m_used + 1));
    preferHugePages(text.data(), size_t(text.size()) * sizeof(QChar));
    QChar *const out = text.data();
    for (qsizetype i = 0; i < m_used; ++i)
        out[i] = QLatin1Char(bytes[i]);
    bytes = QByteArray();
    m_store->m_latin1 = false;
}

bool LineStoreBuilder::append(QByteArrayView bytes)
{
    if (!m_decoder) {
        m_pending.append(bytes);
        if (m_pending.size() < BomProbeBytes)
            return true;
        startDecoding();
        bytes = {};
    }
    if (m_pending.isEmpty()) {
        const qsizetype cut = safeCut(bytes);
        m_pending = bytes.sliced(cut).toByteArray();
        return decode(bytes.first(cut));
    }
    m_pending.append(bytes);
    const qsizetype cut = safeCut(m_pending);
    if (!decode(QByteArrayView(m_pending).first(cut)))
        return false;
    m_pending.remove(0, cut);
    return true;
}

LineStorePtr LineStoreBuilder::finish()
{
    if (!m_decoder)
        startDecoding();
    // Given nothing but part of a UTF-16 or UTF-32 code unit, Qt's decoder drops it: it
    // is a character that did not decode, so it becomes U+FFFD like a cut UTF-8 sequence.
    const qsizetype unitBytes = codeUnitBytes(m_encoding);
    const qsizetype partial = m_pending.size() % unitBytes;
    if (!decode(QByteArrayView(m_pending).first(m_pending.size() - partial)))
        return nullptr;
    m_pending.clear();
    if (partial > 0) {
        const QChar replacement = QChar::ReplacementCharacter;
        appendUnits(&replacement, 1);
    }
    m_decoded = QString();

    LineStore &store = *m_store;
    if (store.m_latin1) {
        const qsizetype written = splitLines(reinterpret_cast<uchar *>(store.m_latin1Text.data()));
        store.m_latin1Text.resize(written);
        store.m_latin1Text.squeeze();
    } else {
        const qsizetype written
            = splitLines(reinterpret_cast<char16_t *>(store.m_utf16Text.data()));
        store.m_utf16Text.resize(written);
        store.m_utf16Text.squeeze();
    }
    // Rows and ranks count lines in 32 bits.
    if (store.size() >= qsizetype(0xFFFFFFFF))
        return nullptr;
    auto ranks = rankColumns(store);
    for (int column = 0; column < LineStore::ColumnCount; ++column)
        store.m_ranks[column] = std::move(ranks[size_t(column)]);
    return LineStorePtr(m_store.release());
}

// Compacts the decoded text in place: each accepted line followed by one '\n'. The
// buffer holds one unit more than the text, for a last line that has no line end.
template<typename Char> qsizetype LineStoreBuilder::splitLines(Char *const base)
{
    const Char *read = base;
    const Char *const end = base + m_used;
    Char *write = base;
    std::vector<qsizetype> &starts = m_store->m_starts;
    starts.clear();
    reserveLarge(starts, size_t(m_used / 32 + 2));
    // Lines kept as they stand, each with its LF, waiting to be moved to `write`.
    const Char *keptFrom = nullptr;
    const auto flushKept = [&](const Char *keptEnd) {
        if (!keptFrom)
            return;
        if (write != keptFrom)
            std::memmove(write, keptFrom, size_t(keptEnd - keptFrom) * sizeof(Char));
        write += keptEnd - keptFrom;
        keptFrom = nullptr;
    };

    while (read < end) {
        const Char *const lineBegin = read;
        read = findLineEndOrComment(read, end);
        const bool comment = read < end && *read == '/';
        if (comment)
            read = findLineEnd(read + 2, end);
        const qsizetype length = read - lineBegin;
        const bool endsWithLf = read < end && *read == '\n';
        if (read < end) {
            const bool crlf = *read == '\r' && read + 1 < end && read[1] == '\n';
            read += crlf ? 2 : 1;
        }
        const bool accepted = length > 0 && !comment;
        if (accepted && endsWithLf) {
            // Already in its final form: it moves later, with its neighbours, in one go.
            if (!keptFrom)
                keptFrom = lineBegin;
            starts.push_back((write - base) + (lineBegin - keptFrom));
            continue;
        }
        flushKept(lineBegin);
        if (length == 0) {
            ++m_store->m_emptySkipped;
        } else if (comment) {
            ++m_store->m_commentSkipped;
        } else {
            starts.push_back(write - base);
            if (write != lineBegin)
                std::memmove(write, lineBegin, size_t(length) * sizeof(Char));
            write += length;
            *write++ = '\n';
        }
    }
    flushKept(end);
    const qsizetype written = write - base;
    starts.push_back(written);
    starts.shrink_to_fit();
    return written;
}
