// SPDX-License-Identifier: MIT
#include "indexreader.h"

#include "indexreader_testing.h"
#include "linesplitter.h"
#include "linestorewriter.h"
#include "memorypolicy.h"
#include "textscan.h"
#include "utf8.h"
#include "workerpool.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace {

// The file is read in pieces, two for each thread so that every thread reads (a few
// large pieces would leave most of a large pool idle), and none so small that the reads
// themselves begin to cost.
constexpr qint64 MinReadPieceBytes = 1 << 20;
constexpr qint64 MaxReadPieceBytes = 8 << 20;
constexpr qsizetype DecodePieceBytes = 1 << 20;
constexpr qsizetype MinSplitGrain = 256 << 10;
// Room after the text for the padding and for a U+FFFD that a cut last unit becomes.
constexpr qsizetype SlackBytes = LineStore::PaddingBytes + 8;
// What each line costs at the peak of a load beside its text: its start, both columns'
// ranks and orders, and the ranking's work tables. Measured beside the text of real-shaped
// indexes: 30.3 bytes a line at 1M lines, 30.6 at 10M, 28.8 at 100M; a few more for runs
// that peak higher.
constexpr qint64 PeakBytesPerLine = 34;

// Reads `length` bytes into `into` through readSome(to, count, done), which reads some of
// them and returns how many, 0 at the end, -1 on failure. Fewer only at the end.
template<typename ReadSome> qint64 readFully(char *into, qint64 length, const ReadSome &readSome)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 got = readSome(into + done, length - done, done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Whatever holds the bytes: a file read piece by piece, or bytes in memory.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads up to `length` bytes at `offset`; fewer only at the end. -1 on failure.
    virtual qint64 readAt(qint64 offset, char *into, qint64 length) = 0;
    // Whether pieces may be read at once from several threads.
    virtual bool readsInParallel() const = 0;
};

class FileSource : public ByteSource
{
public:
    explicit FileSource(QFile &file)
        : m_file(file)
    { }

    qint64 readAt(qint64 offset, char *into, qint64 length) override
    {
#ifdef Q_OS_UNIX
        // Reads at the offset without moving the file's position, so threads may share it.
        return readFully(into, length, [&](char *to, qint64 count, qint64 done) {
            for (;;) {
                const ssize_t got
                    = ::pread(m_file.handle(), to, size_t(count), off_t(offset + done));
                if (got >= 0 || errno != EINTR)
                    return qint64(got);
            }
        });
#else
        if (!m_file.seek(offset))
            return -1;
        return readFully(
            into, length, [&](char *to, qint64 count, qint64) { return m_file.read(to, count); });
#endif
    }

    bool readsInParallel() const override
    {
#ifdef Q_OS_UNIX
        return true;
#else
        return false;
#endif
    }

private:
    QFile &m_file;
};

class MemorySource : public ByteSource
{
public:
    explicit MemorySource(QByteArrayView bytes)
        : m_bytes(bytes)
    { }

    qint64 readAt(qint64 offset, char *into, qint64 length) override
    {
        const qint64 count = std::clamp<qint64>(m_bytes.size() - offset, 0, length);
        if (count > 0)
            std::memcpy(into, m_bytes.data() + offset, size_t(count));
        return count;
    }
    bool readsInParallel() const override { return true; }

private:
    QByteArrayView m_bytes;
};

class Reader
{
public:
    Reader(const IndexReadOptions &options)
        : m_options(options)
        , m_limit(options.memoryLimit >= 0 ? options.memoryLimit : availableMemoryBytes())
    {
        if (!options.pool)
            m_ownPool.emplace(1);
    }

    // `reportedSize` is what the file says it holds: the first allocation is made for it,
    // and the bytes are read to wherever they end, before it or after it.
    IndexReadResult read(ByteSource &source, qint64 reportedSize)
    {
        if (!fits(reportedSize, 0))
            return failure(IndexReadError::TooLarge);
        UnitArray<char> raw(size_t(reportedSize + SlackBytes));
        // Before reading it all, judge the line count by the first piece, so that a file
        // that can never fit is refused before most of it is read.
        const qint64 probe = std::min<qint64>(reportedSize, 1 << 20);
        qint64 size = source.readAt(0, raw.data(), probe);
        if (size < 0)
            return failure(IndexReadError::ReadFailed);
        qint64 expectedLines = 0;
        if (size == probe) {
            expectedLines = probe > 0
                ? qint64(double(countLineEnds(raw.data(), probe)) / probe * reportedSize)
                : 0;
            if (!fits(reportedSize, expectedLines))
                return failure(IndexReadError::TooLarge);
            size = reportedSize;
            IndexReadError readError = readAll(source, raw.data(), size, probe);
            // Only a read that reached the reported size may find more behind it.
            if (readError == IndexReadError::None && size == reportedSize)
                readError = readBeyond(source, raw, size);
            if (readError != IndexReadError::None)
                return failure(readError);
        }
        // A file that held other than it said: its lines are counted, not judged.
        if (size != reportedSize)
            expectedLines = countLineEnds(raw.data(), size);
        report(0.6);

        std::unique_ptr<LineStore> store = decode(std::move(raw), size, expectedLines);
        if (!store)
            return failure(IndexReadError::TooLarge);
        report(0.8);
        const qsizetype textBytes = store->textUnits() * (store->isUtf16() ? 2 : 1);
        const qsizetype grain = IndexReadTesting::splitGrain(m_options) > 0
            ? IndexReadTesting::splitGrain(m_options)
            : std::max(MinSplitGrain, store->textUnits() / (pool().threadCount() * 8) + 1);
        const bool admitted = splitLines(*store, pool(), grain, [&](qsizetype lines) {
            return fits(textBytes, lines) && lines < qsizetype(0xFFFFFFFF);
        });
        if (!admitted)
            return failure(IndexReadError::TooLarge);
        report(1.0);
        return {std::move(store), IndexReadError::None};
    }

private:
    static IndexReadResult failure(IndexReadError error) { return {nullptr, error}; }

    WorkerPool &pool() { return m_options.pool ? *m_options.pool : *m_ownPool; }

    void report(double fraction)
    {
        if (m_options.progress)
            m_options.progress(fraction);
    }

    bool fits(qint64 textBytes, qint64 lines, qint64 heldFileBytes = 0) const
    {
        return m_limit < 0 || loadPeakBytes(textBytes, lines, heldFileBytes) <= m_limit;
    }

    static qint64 countLineEnds(const char *bytes, qint64 size)
    {
        return std::count(bytes, bytes + size, '\n') + std::count(bytes, bytes + size, '\r');
    }

    // Reads [from, size) in pieces, in parallel where the source allows; a file that holds
    // less than that ends where its bytes end, and `size` becomes that end.
    IndexReadError readAll(ByteSource &source, char *into, qint64 &size, qint64 from)
    {
        const qint64 rest = size - from;
        const qint64 pieceBytes = std::clamp<qint64>(
            rest / (qint64(pool().threadCount()) * 2) + 1, MinReadPieceBytes, MaxReadPieceBytes);
        const size_t pieces = size_t((rest + pieceBytes - 1) / pieceBytes);
        std::vector<qint64> got(pieces);
        std::atomic<qint64> readSoFar {from};
        const auto readPiece = [&](size_t k) {
            const qint64 offset = from + qint64(k) * pieceBytes;
            got[k] = source.readAt(offset, into + offset, std::min(pieceBytes, size - offset));
            const qint64 total = readSoFar += std::max<qint64>(got[k], 0);
            if (const auto &afterPiece = IndexReadTesting::afterPiece(m_options))
                afterPiece(total);
        };
        const auto waiting = [&](size_t done) { report(0.6 * double(done) / double(pieces)); };
        if (source.readsInParallel()) {
            pool().run(pieces, readPiece, waiting, 50);
        } else {
            for (size_t k = 0; k < pieces; ++k) {
                readPiece(k);
                waiting(k + 1);
            }
        }
        if (std::any_of(got.begin(), got.end(), [](qint64 bytes) { return bytes < 0; }))
            return IndexReadError::ReadFailed;
        // The bytes end in the first piece that came short. Bytes in a later one are from a
        // file that was cut and written again under the reader.
        qint64 end = size;
        for (size_t k = 0; k < pieces; ++k) {
            const qint64 offset = from + qint64(k) * pieceBytes;
            if (end < size && got[k] > 0)
                return IndexReadError::Changed;
            if (end == size && got[k] < std::min(pieceBytes, size - offset))
                end = offset + got[k];
        }
        size = end;
        return IndexReadError::None;
    }

    // A file may hold more than its size says: those of /proc say 0. Reads on to its end,
    // growing `raw` as far as memory allows, so that one that never ends is refused.
    IndexReadError readBeyond(ByteSource &source, UnitArray<char> &raw, qint64 &size)
    {
        // One byte into the slack tells, at the cost of one read, whether there is more.
        qint64 room = 1;
        for (;;) {
            const qint64 got = source.readAt(size, raw.data() + size, room);
            if (got < 0)
                return IndexReadError::ReadFailed;
            size += got;
            if (got < room)
                return IndexReadError::None;
            room = std::max<qint64>(size, MinReadPieceBytes);
            while (room > 1 && !fits(size + room, 0))
                room /= 2;
            if (!fits(size + room, 0))
                return IndexReadError::TooLarge;
            raw.resize(size_t(size + room + SlackBytes));
        }
    }

    // Null when the text it would decode to cannot fit beside the file.
    std::unique_ptr<LineStore> decode(UnitArray<char> raw, qint64 size, qint64 expectedLines)
    {
        const QByteArrayView head(raw.data(), std::min<qint64>(size, 4));
        const std::optional<QStringConverter::Encoding> bom
            = QStringConverter::encodingForData(head);
        const QStringConverter::Encoding encoding = bom.value_or(QStringConverter::System);
        switch (encoding) {
        case QStringConverter::Utf16LE:
        case QStringConverter::Utf16BE:
            return fromUtf16(std::move(raw), size, encoding == QStringConverter::Utf16LE);
        case QStringConverter::Utf32LE:
        case QStringConverter::Utf32BE:
            return fromUtf32(std::move(raw), size, encoding == QStringConverter::Utf32LE);
        default:
            break;
        }
        // A UTF-8 BOM is no text: it becomes line ends, which no line holds.
        if (bom)
            std::fill(raw.data(), raw.data() + 3, '\n');
#ifndef Q_OS_WIN
        // Qt reads every Unix system's local 8-bit encoding as UTF-8.
        const bool utf8 = true;
#else
        const bool utf8 = bom.has_value();
#endif
        const qint64 textBytes = decodedBytes(raw, size, utf8);
        // No growth: well-formed UTF-8, or in a local encoding nothing past ASCII, which
        // every Windows ANSI code page reads as ASCII; either is already its own UTF-8.
        if (textBytes == size)
            return LineStoreWriter::create(false, std::move(raw), size);
        if (!fits(textBytes, expectedLines, size))
            return nullptr;
        return decodeToUtf8(
            raw, size, utf8 ? QStringConverter::Utf8 : QStringConverter::System, textBytes);
    }

    // The bytes of UTF-8 the text decodes to, counted on the pass that finds whether UTF-8
    // needs decoding at all. Each byte UTF-8 cannot decode becomes U+FFFD, three bytes;
    // a local 8-bit encoding gives no more than three for a byte past ASCII.
    qint64 decodedBytes(const UnitArray<char> &raw, qint64 size, bool utf8)
    {
        const uchar *const text = reinterpret_cast<const uchar *>(raw.data());
        const uchar *const end = text + size;
        std::atomic<qint64> growing {0};
        pool().forRanges(size_t(size), size_t(MinSplitGrain), [&](size_t begin, size_t stop) {
            if (!utf8) {
                growing
                    += std::count_if(text + begin, text + stop, [](uchar b) { return b >= 0x80; });
                return;
            }
            // Each piece starts where the decoder of the whole would, so that every byte
            // is counted once and as the whole text reads it.
            const uchar *const from = firstSequenceFrom(text, text + begin, end);
            growing += undecodableUtf8Bytes(std::min(from, text + stop), text + stop, end);
        });
        return size + 2 * growing;
    }

    // Text that is not well-formed UTF-8, or in another local encoding: decoded piece by
    // piece as Qt decodes it into one block of `textBytes`, and kept as UTF-8.
    static std::unique_ptr<LineStore> decodeToUtf8(const UnitArray<char> &raw, qint64 size,
        QStringConverter::Encoding encoding, qint64 textBytes)
    {
        QStringDecoder decoder(encoding,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        UnitArray<char> text(size_t(textBytes + SlackBytes));
        qsizetype used = 0;
        const uchar *const bytes = reinterpret_cast<const uchar *>(raw.data());
        for (qint64 at = 0; at < size;) {
            qsizetype length = qsizetype(std::min<qint64>(DecodePieceBytes, size - at));
            if (at + length < size) {
                // Cut where both halves decode as the whole would: after a complete
                // character, or after a LF in any other encoding.
                const qsizetype cut = encoding == QStringConverter::Utf8
                    ? utf8SafeCut(bytes + at, length)
                    : QByteArrayView(raw.data() + at, length).lastIndexOf('\n') + 1;
                if (cut > 0)
                    length = cut;
            }
            const QByteArray piece
                = QString(decoder.decode(QByteArrayView(raw.data() + at, length))).toUtf8();
            const size_t needed = size_t(used + piece.size() + SlackBytes);
            if (needed > text.size())
                text.resize(std::max(needed, text.size() + text.size() / 2));
            std::memcpy(text.data() + used, piece.constData(), size_t(piece.size()));
            used += piece.size();
            at += length;
        }
        // What a local encoding was given beyond what it took goes back.
        text.resize(size_t(used + SlackBytes));
        return LineStoreWriter::create(false, std::move(text), used);
    }

    std::unique_ptr<LineStore> fromUtf16(UnitArray<char> raw, qint64 size, bool littleEndian)
    {
        const qsizetype units = qsizetype(size / 2);
        char16_t *const text = reinterpret_cast<char16_t *>(raw.data());
        if (littleEndian != (QSysInfo::ByteOrder == QSysInfo::LittleEndian)) {
            pool().forRanges(size_t(units), size_t(MinSplitGrain), [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i)
                    text[i] = char16_t(text[i] << 8 | text[i] >> 8);
            });
        }
        text[0] = u'\n'; // the BOM
        replaceLoneSurrogates(text, units);
        qsizetype length = units;
        // Half a unit at the end is a character that did not decode.
        if (size % 2)
            text[length++] = QChar::ReplacementCharacter;
        return LineStoreWriter::create(true, std::move(raw), length);
    }

    // A surrogate that is not half of a pair is no character: it becomes U+FFFD, as bytes
    // that do not decode do. The pieces run side by side; each is told the units just
    // outside it as they were before any piece wrote.
    void replaceLoneSurrogates(char16_t *text, qsizetype units)
    {
        const qsizetype grain
            = std::max<qsizetype>(MinSplitGrain, units / (pool().threadCount() * 4) + 1);
        const size_t pieces = size_t((units + grain - 1) / grain);
        std::vector<char16_t> before(pieces);
        std::vector<char16_t> after(pieces);
        for (size_t k = 0; k < pieces; ++k) {
            const qsizetype begin = qsizetype(k) * grain;
            before[k] = begin > 0 ? text[begin - 1] : u'\n';
            after[k] = begin + grain < units ? text[begin + grain] : u'\n';
        }
        pool().run(pieces, [&](size_t k) {
            const qsizetype begin = qsizetype(k) * grain;
            replaceLoneSurrogatesIn(
                text + begin, text + std::min(units, begin + grain), before[k], after[k]);
        });
    }

    // The same in [from, end), with the units just before and after it.
    static void replaceLoneSurrogatesIn(
        char16_t *const from, char16_t *const end, char16_t previous, char16_t next)
    {
        const auto nextSurrogate
            = [&](char16_t *at) { return from + (findSurrogate(at, end) - from); };
        for (char16_t *p = nextSurrogate(from); p < end;) {
            qsizetype length = 1;
            if (QChar::isHighSurrogate(*p)) {
                if (QChar::isLowSurrogate(p + 1 < end ? p[1] : next))
                    length = 2;
                else
                    *p = QChar::ReplacementCharacter;
            } else if (p != from || !QChar::isHighSurrogate(previous)) {
                *p = QChar::ReplacementCharacter;
            }
            p = nextSurrogate(std::min(p + length, end));
        }
    }

    // Each code unit becomes one or two UTF-16 units, in place: never more bytes than it
    // had. Qt 6.4 turns a value past U+10FFFF into two unrelated units, and a surrogate
    // value would pair with the next: neither is a character, so each becomes U+FFFD.
    static std::unique_ptr<LineStore> fromUtf32(UnitArray<char> raw, qint64 size, bool littleEndian)
    {
        char16_t *out = reinterpret_cast<char16_t *>(raw.data());
        const char *const bytes = raw.data();
        for (qint64 at = 0; at + 4 <= size; at += 4) {
            const char32_t value = littleEndian ? qFromLittleEndian<quint32>(bytes + at)
                                                : qFromBigEndian<quint32>(bytes + at);
            if (at == 0) {
                *out++ = u'\n'; // the BOM
            } else if (value > QChar::LastValidCodePoint || QChar::isSurrogate(value)) {
                *out++ = QChar::ReplacementCharacter;
            } else if (QChar::requiresSurrogates(value)) {
                *out++ = QChar::highSurrogate(value);
                *out++ = QChar::lowSurrogate(value);
            } else {
                *out++ = char16_t(value);
            }
        }
        if (size % 4)
            *out++ = QChar::ReplacementCharacter;
        const qsizetype length = out - reinterpret_cast<char16_t *>(raw.data());
        return LineStoreWriter::create(true, std::move(raw), length);
    }

    const IndexReadOptions &m_options;
    const qint64 m_limit;
    std::optional<WorkerPool> m_ownPool;
};

struct FileState
{
    qint64 size;
    QDateTime modified;

    explicit FileState(const QFileInfo &info)
        : size(info.size())
        , modified(info.lastModified())
    { }
    bool operator==(const FileState &other) const
    {
        return size == other.size && modified == other.modified;
    }
};

IndexReadResult readGuarded(ByteSource &source, qint64 size, const IndexReadOptions &options)
{
    try {
        return Reader(options).read(source, size);
    } catch (const std::bad_alloc &) {
        // Memory ran out after all: the load fails, and what was loaded before stays.
        return {nullptr, IndexReadError::TooLarge};
    }
}

} // namespace

qint64 loadPeakBytes(qint64 textBytes, qint64 lines, qint64 heldFileBytes)
{
    const qint64 store = textBytes + SlackBytes + lines * PeakBytesPerLine;
    if (heldFileBytes == 0)
        return store;
    // A piece of the file in UTF-16, then in UTF-8, beside the file and the text.
    const qint64 piece = std::min<qint64>(heldFileBytes, DecodePieceBytes) * 5;
    return std::max(store, heldFileBytes + SlackBytes + textBytes + SlackBytes + piece);
}

IndexReadResult readIndexFile(const QString &path, const IndexReadOptions &options)
{
    if (path.isEmpty())
        return {nullptr, IndexReadError::NotFound};
    QFileInfo info(path);
    if (!info.exists())
        return {nullptr, IndexReadError::NotFound};
    // FIFOs, sockets and devices may never end; directories hold no lines.
    if (!info.isFile())
        return {nullptr, IndexReadError::NotARegularFile};
    const FileState before(info);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {nullptr, IndexReadError::CannotOpen};
    // Between the check and the open, the path may have been swapped for something else.
    if (file.isSequential())
        return {nullptr, IndexReadError::NotARegularFile};
    if (file.size() != before.size)
        return {nullptr, IndexReadError::Changed};

    FileSource source(file);
    IndexReadResult result = readGuarded(source, before.size, options);
    if (!result.ok())
        return result;
    // A file written to while it was read gives lines that were never all in it at once.
    info.refresh();
    if (!(FileState(info) == before))
        return {nullptr, IndexReadError::Changed};
    return result;
}

IndexReadResult readIndexBytes(QByteArrayView bytes, const IndexReadOptions &options)
{
    MemorySource source(bytes);
    return readGuarded(source, bytes.size(), options);
}
