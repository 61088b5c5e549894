#include "linestorebuilder.h"

#include "columnranks.h"
#include "textscan.h"

#include <QtEndian>

#include <limits>

namespace {

constexpr qsizetype BomProbeBytes = 4;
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

} // namespace

LineStoreBuilder::LineStoreBuilder(qsizetype expectedBytes)
    : m_expectedBytes(expectedBytes)
    , m_store(new LineStore)
{ }

bool LineStoreBuilder::startDecoding()
{
    // A BOM decides the encoding and is not part of the text. Stripping it here, and
    // keeping U+FEFF everywhere else, lets every piece be decoded on its own.
    qsizetype bomLength = 0;
    if (auto detected = QStringConverter::encodingForData(m_pending)) {
        m_encoding = *detected;
        bomLength = m_encoding == QStringConverter::Utf8 ? 3
            : (m_encoding == QStringConverter::Utf16LE || m_encoding == QStringConverter::Utf16BE)
            ? 2
            : 4;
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
    const qsizetype capacity = m_decoder->requiredSpace(qMax<qsizetype>(m_expectedBytes, 0)) + 1;
    m_store->m_text.resize(qMin(capacity, MaxTextUnits));
    return true;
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
        for (qsizetype i = size - 1; i >= 0 && i >= size - BomProbeBytes; --i) {
            if (!isUtf8Continuation(byteAt(i)))
                return i + utf8SequenceLength(byteAt(i)) <= size ? size : i;
        }
        return size;
    }
    // Any other local encoding: LF never stands inside a multi-byte character.
    const qsizetype lastLf = bytes.lastIndexOf('\n');
    return lastLf < 0 ? 0 : lastLf + 1;
}

bool LineStoreBuilder::decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    QString &text = m_store->m_text;
    const qsizetype needed = m_used + m_decoder->requiredSpace(bytes.size()) + 1;
    if (bytes.size() > MaxTextUnits || needed > MaxTextUnits)
        return false;
    if (needed > text.size())
        text.resize(qMax(needed, qMin(text.size() * 2, MaxTextUnits)));
    QChar *const out = text.data() + m_used;
    const bool utf32
        = m_encoding == QStringConverter::Utf32LE || m_encoding == QStringConverter::Utf32BE;
    m_used = (utf32 ? decodeUtf32(out, bytes, m_encoding == QStringConverter::Utf32LE)
                    : m_decoder->appendToBuffer(out, bytes))
        - text.constData();
    return true;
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
        QString &text = m_store->m_text;
        // Room for it and for the '\n' that closes the last line.
        if (text.size() < m_used + 2)
            text.resize(m_used + 2);
        text[m_used++] = QChar::ReplacementCharacter;
    }
    splitLines();
    for (int column = 0; column < LineStore::ColumnCount; ++column)
        m_store->m_ranks[column] = rankColumn(*m_store, LineStore::Column(column));
    return LineStorePtr(m_store.release());
}

// Compacts the decoded text in place: each accepted line followed by one '\n'.
void LineStoreBuilder::splitLines()
{
    QString &text = m_store->m_text;
    char16_t *const base = reinterpret_cast<char16_t *>(text.data());
    const char16_t *read = base;
    const char16_t *const end = base + m_used;
    char16_t *write = base;
    std::vector<qsizetype> &starts = m_store->m_starts;
    starts.clear();
    starts.reserve(size_t(m_used / 32 + 1));

    while (read < end) {
        const char16_t *const lineBegin = read;
        bool comment = false;
        for (;;) {
            read = findLineEndOrSlash(read, end);
            if (read == end || *read != u'/')
                break;
            if (read + 1 < end && read[1] == u'/') {
                comment = true;
                read = findLineEnd(read + 2, end);
                break;
            }
            ++read;
        }
        const qsizetype length = read - lineBegin;
        if (read < end) {
            const bool crlf = *read == u'\r' && read + 1 < end && read[1] == u'\n';
            read += crlf ? 2 : 1;
        }
        if (length == 0) {
            ++m_store->m_emptySkipped;
        } else if (comment) {
            ++m_store->m_commentSkipped;
        } else {
            starts.push_back(write - base);
            if (write != lineBegin)
                std::char_traits<char16_t>::move(write, lineBegin, size_t(length));
            write += length;
            *write++ = u'\n';
        }
    }
    const qsizetype written = write - base;
    starts.push_back(written);
    starts.shrink_to_fit();
    text.resize(written);
    // Give back what comments, line ends and a generous estimate left unused.
    if (text.capacity() - written > written / 8 + 1024)
        text.squeeze();
}
