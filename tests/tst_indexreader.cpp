// SPDX-License-Identifier: MIT
// Reading an index: encodings, line ends, which lines are kept, what a load refuses, and
// that a dropped index gives its memory back.
#include "blockscan.h"
#include "indexreader.h"
#include "indexreader_testing.h"
#include "memorypolicy.h"
#include "workerpool.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>


#include "coresupport.h"
#include "procindex.h"
#include "testsupport.h"

#if defined(Q_OS_LINUX)
#include <unistd.h>
#endif

class TestIndexReader : public QObject
{
    Q_OBJECT

private slots:
    void acceptedLines_data();
    void acceptedLines();
    void sameLinesWhateverThePieces_data();
    void sameLinesWhateverThePieces();
    void sameLinesAsALineByLineReading_data();
    void sameLinesAsALineByLineReading();
    void blockMarksAsUnitByUnit_data();
    void blockMarksAsUnitByUnit();
    void surrogatesWhereverThePiecesMeet();
    void readsFilesOnDisk();
    void readsPastTheReportedSize_data();
    void readsPastTheReportedSize();
    void readsAFileShorterThanItsReportedSize();
    void refusesWhatIsNotARegularFile();
    void refusesWhatMemoryCannotHold_data();
    void refusesWhatMemoryCannotHold();
    void refusesAFileThatChangesWhileRead_data();
    void refusesAFileThatChangesWhileRead();
    void aDroppedIndexGivesItsMemoryBack();
};

void TestIndexReader::acceptedLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QStringList ab {"a:1", "b:2"};
    QTest::newRow("LF") << QByteArray("a:1\nb:2\n") << ab;
    QTest::newRow("CR LF") << QByteArray("a:1\r\nb:2\r\n") << ab;
    QTest::newRow("lone CR") << QByteArray("a:1\rb:2\r") << ab;
    QTest::newRow("mixed ends") << QByteArray("a:1\r\nb:2\rc\n") << QStringList {"a:1", "b:2", "c"};
    QTest::newRow("CR CR LF is one empty line") << QByteArray("a:1\r\r\nb:2") << ab;
    QTest::newRow("last line without end") << QByteArray("a:1\nb:2") << ab;
    QTest::newRow("empty lines skipped") << QByteArray("\n\na:1\n\r\n\rb:2\n\n") << ab;
    QTest::newRow("blanks kept as read")
        << QByteArray("  a:1 \t x \n   \n\t\n") << QStringList {"  a:1 \t x ", "   ", "\t"};
    QTest::newRow("// anywhere skips the line")
        << QByteArray("// head\na:1 // note\nb://x\nc:3//\nd:4") << QStringList {"d:4"};
    QTest::newRow("single slash is text")
        << QByteArray("a/b:c/d\n/\n/ /") << QStringList {"a/b:c/d", "/", "/ /"};
    QTest::newRow("duplicates kept")
        << QByteArray("a:1\na:1\na:1") << QStringList {"a:1", "a:1", "a:1"};
    QTest::newRow("empty file") << QByteArray() << QStringList {};
    QTest::newRow("only comments") << QByteArray("//\n// x\n") << QStringList {};
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF"
                                             "caf\xC3\xA9:1\n")
                               << QStringList {u"café:1"_qs};
#ifndef Q_OS_WIN // the system's encoding is UTF-8 (tst_windowsindex: the ANSI code page)
    QTest::newRow("UTF-8 without BOM")
        << QByteArray("\xC3\xA9t\xC3\xA9") << QStringList {u"été"_qs};
#endif
    QTest::newRow("UTF-16 LE BOM")
        << QByteArray("\xFF\xFE") + utf16(u"é:1\r\nb\u20AC\r//c\n"_qs, QSysInfo::LittleEndian)
        << QStringList {u"é:1"_qs, u"b€"_qs};
    QTest::newRow("UTF-16 BE BOM")
        << QByteArray("\xFE\xFF") + utf16(u"é:1\nb\u20AC"_qs, QSysInfo::BigEndian)
        << QStringList {u"é:1"_qs, u"b€"_qs};
    // A surrogate that is not half of a pair is no character.
    const QString halves = u"a"_qs + QChar(0xD800) + u"b\n"_qs + QChar(0xDC00)
        + u"c\n\U0001F600\n"_qs + QChar(0xDE00) + QChar(0xD83D) + u"\nend"_qs + QChar(0xDBFF);
    const QStringList replaced {
        u"a\uFFFDb"_qs, u"\uFFFDc"_qs, u"\U0001F600"_qs, u"\uFFFD\uFFFD"_qs, u"end\uFFFD"_qs};
    QTest::newRow("UTF-16 LE lone surrogates become U+FFFD")
        << QByteArray("\xFF\xFE") + utf16(halves, QSysInfo::LittleEndian) << replaced;
    QTest::newRow("UTF-16 BE lone surrogates become U+FFFD")
        << QByteArray("\xFE\xFF") + utf16(halves, QSysInfo::BigEndian) << replaced;
    QTest::newRow("UTF-16 high surrogate, then half a unit")
        << QByteArray("\xFF\xFEz\x00\x3D\xD8\x01", 7) << QStringList {u"z\uFFFD\uFFFD"_qs};
    const auto utf32 = [](std::initializer_list<char32_t> values, QSysInfo::Endian endian) {
        QByteArray bytes;
        for (char32_t value : values) {
            for (int i = 0; i < 4; ++i) {
                const int shift = endian == QSysInfo::LittleEndian ? 8 * i : 8 * (3 - i);
                bytes.append(char(value >> shift & 0xFF));
            }
        }
        return bytes;
    };
    // Surrogate values, even two that would make a pair, and values past U+10FFFF.
    const std::initializer_list<char32_t> values {0xFEFF, 'a', 0xD83D, 0xDE00, '\n', 0xDC00, 'b',
        '\n', 0x1F600, 0x110000, 0xFFFFFFFF, '\n', 0xD800};
    const QStringList decoded {
        u"a\uFFFD\uFFFD"_qs, u"\uFFFDb"_qs, u"\U0001F600\uFFFD\uFFFD"_qs, u"\uFFFD"_qs};
    QTest::newRow("UTF-32 LE surrogate and out-of-range values")
        << utf32(values, QSysInfo::LittleEndian) << decoded;
    QTest::newRow("UTF-32 BE surrogate and out-of-range values")
        << utf32(values, QSysInfo::BigEndian) << decoded;
#ifndef Q_OS_WIN
    QTest::newRow("U+FEFF after the start is text") << QByteArray("a\n\xEF\xBB\xBF"
                                                                  "b")
                                                    << QStringList {"a", u"\uFEFFb"_qs};
    QTest::newRow("bad bytes become U+FFFD, also at the end")
        << QByteArray("caf\xE9:1\nx\xFF\xFEy\ncaf\xC3")
        << QStringList {u"caf\uFFFD:1"_qs, u"x\uFFFD\uFFFDy"_qs, u"caf\uFFFD"_qs};
#endif
    QTest::newRow("NUL bytes are text")
        << QByteArray("a\0b:c\n", 6) << QStringList {QString("a") + QChar(0) + "b:c"};
}

void TestIndexReader::acceptedLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const IndexReadResult read = readIndexBytes(bytes);
    QVERIFY(read.ok());
    QCOMPARE(storeLines(*read.lines), lines);
}

void TestIndexReader::sameLinesWhateverThePieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8 multibyte and bad bytes") << QByteArray(
        "\xC3\xA9t\xC3\xA9:\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\xE2\x82x\xC3\r\xF0\x9F\x98");
    QTest::newRow("comments, CR LF and empty lines")
        << QByteArray("a//b\r\n\r\n//\r\rx:y\r\n/\n/ /\n//\n");
    QTest::newRow("UTF-16 LE with a pair and a lone surrogate") << QByteArray("\xFF\xFE")
            + utf16(u"a\U0001F600b\r\n"_qs, QSysInfo::LittleEndian)
            + QByteArray("\x00\xD8x\x00\n\x00z", 7);
    QTest::newRow("UTF-16 BE odd length") << QByteArray("\xFE\xFF\x00"
                                                        "a\x00\n\x00",
        7);
    // Pieces of lines this short read their text again for the lines' starts, those of
    // long lines keep them as they find them.
    QTest::newRow("short lines, then long ones")
        << QByteArray("a\n\nb\r\nc//\r\n:d\r").repeated(1500)
            + (QByteArray(56, 'x') + ":y\r\n").repeated(300);
}

// Lines are split in pieces spread over threads: wherever a piece ends, inside a CR LF,
// a "//" or a character, the lines are those of the plain reading.
void TestIndexReader::sameLinesWhateverThePieces()
{
    QFETCH(QByteArray, bytes);
    const QStringList whole = storeLines(*readIndexBytes(bytes).lines);
    for (int threads : {1, 2, 7}) {
        WorkerPool pool(threads);
        for (qsizetype grain : {1, 2, 3, 4, 5, 6, 7, 500}) {
            IndexReadOptions options;
            options.pool = &pool;
            IndexReadTesting::setSplitGrain(options, grain);
            const IndexReadResult read = readIndexBytes(bytes, options);
            QVERIFY(read.ok());
            QCOMPARE(storeLines(*read.lines), whole);
        }
    }
}

namespace {

// Random text of the units a line's end and a comment are made of, a few letters between
// them, in lines short and long, so that each kind of unit falls at every place of a block.
QString tangledText(quint32 seed, int units)
{
    QRandomGenerator random(seed);
    const QString tangles = u"\r\n/"_qs;
    QString text;
    while (text.size() < units) {
        const int letters = random.bounded(4) == 0 ? random.bounded(150) : random.bounded(4);
        text += QString(letters, QLatin1Char('a' + char(random.bounded(3))));
        text += tangles[random.bounded(tangles.size())];
    }
    return text;
}

// The lines as the rules read them, one unit after another: a line ends at LF, CR LF or
// CR; one that is empty or holds "//" is skipped.
QStringList readLineByLine(const QString &text)
{
    QStringList lines;
    QString line;
    const auto endLine = [&] {
        if (!line.isEmpty() && !line.contains(u"//"_qs))
            lines.append(line);
        line.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            endLine();
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            line += text[i];
        }
    }
    endLine();
    return lines;
}

} // namespace

void TestIndexReader::sameLinesAsALineByLineReading_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u}) {
        QTest::addRow("UTF-8, seed %u", seed) << false << seed;
        QTest::addRow("UTF-16, seed %u", seed) << true << seed;
    }
}

// The split reads the text a block at a time: lines, line ends and "//" that cross from
// one block into the next, or from one piece into the next, end where they would.
void TestIndexReader::sameLinesAsALineByLineReading()
{
    QFETCH(bool, wide);
    QFETCH(quint32, seed);
    const QString text = tangledText(seed, 20000);
    const QStringList expected = readLineByLine(text);
    const QByteArray bytes
        = wide ? QByteArray("\xFF\xFE") + utf16(text, QSysInfo::LittleEndian) : text.toUtf8();
    for (qsizetype grain : {1, 61, 4096, 1 << 20}) {
        WorkerPool pool(3);
        IndexReadOptions options;
        options.pool = &pool;
        IndexReadTesting::setSplitGrain(options, grain);
        const IndexReadResult read = readIndexBytes(bytes, options);
        QVERIFY(read.ok());
        QCOMPARE(storeLines(*read.lines), expected);
    }
}

void TestIndexReader::blockMarksAsUnitByUnit_data()
{
    QTest::addColumn<bool>("wide");
    QTest::newRow("UTF-8") << false;
    QTest::newRow("UTF-16") << true;
}

// The vectors find the marks of every unit of a block as one unit at a time would, the
// unit after the block included, and the units of a kind.
void TestIndexReader::blockMarksAsUnitByUnit()
{
    QFETCH(bool, wide);
    const QString text = tangledText(7, 4000);
    const QByteArray bytes = text.toUtf8();
    const auto agree = [](const auto *units, qsizetype count) {
        using Scan = BlockScan<std::remove_const_t<std::remove_pointer_t<decltype(units)>>>;
        for (qsizetype at = 0; at + Scan::Units < count; ++at) {
            const auto fast = Scan::lineMarks(units + at);
            const auto plain = Scan::lineMarksPlain(units + at);
            const auto separators
                = [&](auto marks) { return marks(units + at, u':', u'/', u'\r', u'\n'); };
            if (fast.lineFeeds != plain.lineFeeds || fast.carriageReturns != plain.carriageReturns
                || fast.commentStarts != plain.commentStarts
                || separators(Scan::unitsOf) != separators(Scan::unitsOfPlain))
                return at;
        }
        return qsizetype(-1);
    };
    if (wide)
        QCOMPARE(agree(reinterpret_cast<const char16_t *>(text.utf16()), text.size()), -1);
    else
        QCOMPARE(agree(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()), -1);
}

// Large UTF-16 text is checked for lone surrogates in pieces side by side: a pair across
// two pieces stays a pair, a lone half at either side of a meeting becomes U+FFFD. Seven
// units a line put the meetings at every place in a line.
void TestIndexReader::surrogatesWhereverThePiecesMeet()
{
    const QString line = u"x\U0001F600"_qs + QChar(0xD800) + u"y"_qs + QChar(0xDC00) + u"\n"_qs;
    QCOMPARE(line.size(), 7);
    const int lines = 600000;
    const QByteArray bytes
        = QByteArray("\xFF\xFE") + utf16(line, QSysInfo::LittleEndian).repeated(lines);
    WorkerPool pool(4);
    IndexReadOptions options;
    options.pool = &pool;
    const IndexReadResult read = readIndexBytes(bytes, options);
    QVERIFY(read.ok());
    QCOMPARE(storeLines(*read.lines), QStringList(lines, u"x\U0001F600\uFFFDy\uFFFD"_qs));
}

void TestIndexReader::readsFilesOnDisk()
{
    QTemporaryDir dir;
    // Larger than one read, so the pieces meet inside lines.
    QByteArray big;
    QStringList expected;
    for (int i = 0; big.size() < (9 << 20); ++i) {
        const QByteArray line
            = "img_" + QByteArray::number(i) + ".img:t\xC3\xA9x_" + QByteArray::number(i * 7);
        big += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
        // In the system's encoding: UTF-8, or on Windows the ANSI code page.
        expected += QString::fromLocal8Bit(line);
    }
    // One character beyond Latin-1 changes nothing in how the text is kept.
    big += "tail.img:\xE2\x82\xAC";
    expected += QString::fromLocal8Bit("tail.img:\xE2\x82\xAC");
    WorkerPool pool(4);
    IndexReadOptions options;
    options.pool = &pool;
    const IndexReadResult read = readIndexFile(writeFile(dir.filePath("big.txt"), big), options);
    QVERIFY(read.ok());
    QVERIFY(!read.lines->isUtf16());
#ifndef Q_OS_WIN
    // Well-formed UTF-8 is kept as it is: the text is as large as the file.
    QCOMPARE(read.lines->textUnits(), big.size());
#endif
    QCOMPARE(storeLines(*read.lines), expected);

    // UTF-16 stays UTF-16, a unit a character.
    const QString text = u"a.img:\u4E2D\u6587\r\n//x\nb.img:\U0001F600"_qs;
    const IndexReadResult wide
        = readIndexFile(writeFile(dir.filePath("wide.txt"),
                            QByteArray("\xFF\xFE") + utf16(text, QSysInfo::LittleEndian)),
            options);
    QVERIFY(wide.ok());
    QVERIFY(wide.lines->isUtf16());
    QCOMPARE(
        storeLines(*wide.lines), (QStringList {u"a.img:\u4E2D\u6587"_qs, u"b.img:\U0001F600"_qs}));
}

// What a file says its size is only sizes the first allocation: the text is read to its
// end, and a file that would grow without end is stopped by the memory it may take.
void TestIndexReader::readsPastTheReportedSize_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("fits");

    QTest::newRow("a few lines") << QList<QByteArray> {"img_a.dds:tex_a\nimg_b.dds:tex_b",
        "models/c.img"} << qint64(-1)
                                 << true;
    // More than the first step of growing the text, in arguments of 100 KB.
    QList<QByteArray> large;
    for (int piece = 0; piece < 12; ++piece) {
        QByteArray lines;
        for (int line = 0; lines.size() < 100000; ++line)
            lines += "p" + QByteArray::number(piece) + "/i" + QByteArray::number(line) + ".img:t\n";
        large.append(lines + "last_" + QByteArray::number(piece) + ".img");
    }
    QTest::newRow("more than 1 MiB") << large << qint64(-1) << true;
    QTest::newRow("more than the memory allowed") << large << qint64(256 << 10) << false;
}

void TestIndexReader::readsPastTheReportedSize()
{
#ifndef Q_OS_LINUX
    QSKIP("files of /proc are Linux's");
#endif
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(qint64, limit);
    QFETCH(bool, fits);
    const ProcIndex index(pieces);
    QVERIFY(index.started());
    QCOMPARE(QFileInfo(index.path()).size(), 0);
    WorkerPool pool(4);
    IndexReadOptions options;
    options.pool = &pool;
    options.memoryLimit = limit;
    const IndexReadResult read = readIndexFile(index.path(), options);
    if (!fits) {
        QCOMPARE(read.error, IndexReadError::TooLarge);
        return;
    }
    QVERIFY(read.ok());
    QCOMPARE(storeLines(*read.lines), index.lines());
}

// Files of /sys say 4096 bytes and hold fewer: they end where their text ends.
void TestIndexReader::readsAFileShorterThanItsReportedSize()
{
    const QString path = QStringLiteral("/sys/devices/system/cpu/online");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("no /sys here");
    const QByteArray text = file.readAll();
    QVERIFY(QFileInfo(path).size() > text.size());
    const IndexReadResult read = readIndexFile(path);
    QVERIFY(read.ok());
    QCOMPARE(storeLines(*read.lines), storeLines(*readIndexBytes(text).lines));
    QCOMPARE(read.lines->size(), 1);
}

void TestIndexReader::refusesWhatIsNotARegularFile()
{
    QTemporaryDir dir;
    QCOMPARE(readIndexFile(dir.filePath("missing.txt")).error, IndexReadError::NotFound);
    QCOMPARE(readIndexFile(QString()).error, IndexReadError::NotFound);
    QCOMPARE(readIndexFile(dir.path()).error, IndexReadError::NotARegularFile);
#ifdef Q_OS_UNIX
    QCOMPARE(readIndexFile(QStringLiteral("/dev/zero")).error, IndexReadError::NotARegularFile);
#endif
}

// A load estimates what it needs before it allocates, and refuses what the memory it may
// take cannot hold, rather than letting the allocation end the process.
void TestIndexReader::refusesWhatMemoryCannotHold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("fits");

    QByteArray shortLines;
    for (int i = 0; i < 100000; ++i)
        shortLines += "a:b\n";
    const qint64 needed = loadPeakBytes(shortLines.size(), 100000);
#ifndef Q_OS_WIN // the text is the file's own bytes only where the system's encoding is UTF-8
    QTest::newRow("short lines, room enough") << shortLines << needed << true;
#endif
    // The text alone would fit; its lines' tables would not.
    QTest::newRow("short lines, text fits, lines do not") << shortLines << needed - 1 << false;
    QTest::newRow("no room for the text") << shortLines << qint64(shortLines.size() / 2) << false;
    QTest::newRow("empty file, no room at all") << QByteArray() << qint64(0) << false;

    // A byte that does not decode becomes U+FFFD, three bytes in the store, written while
    // the file is still held: room for that store alone is not enough, while ASCII of the
    // same size fits in it.
    const QByteArray undecodable = QByteArray(QByteArray(63, '\xFF') + '\n').repeated(1 << 16);
    const qint64 roomForTheStore
        = loadPeakBytes(QString::fromUtf8(undecodable).toUtf8().size(), undecodable.count('\n'));
    QTest::newRow("bytes that do not decode, room for their store only")
        << undecodable << roomForTheStore << false;
    QTest::newRow("ASCII of the same size in the same room")
        << QByteArray(QByteArray(63, 'a') + '\n').repeated(1 << 16) << roomForTheStore << true;
    // Only the bytes that do not decode grow: well-formed sequences stay as they are. A cut
    // sequence in every few bytes puts the reader's pieces inside some, each counted once.
    const QByteArray cutSequences = QByteArray("\xE2\x82\xFF").repeated(10);
    const QByteArray mixed
        = ("\xC3\xA9" + cutSequences + "\xF0\x9F\x98\x80" + "a:b\xC3\n").repeated(1 << 16);
    const qint64 decodedPeak
        = loadPeakBytes(QString::fromUtf8(mixed).toUtf8().size(), mixed.count('\n'), mixed.size());
#ifndef Q_OS_WIN // decoded as UTF-8 only where that is the system's encoding
    QTest::newRow("bytes that do not decode among others, room enough")
        << mixed << decodedPeak << true;
#endif
    QTest::newRow("bytes that do not decode among others, a byte short")
        << mixed << decodedPeak - 1 << false;
}

void TestIndexReader::refusesWhatMemoryCannotHold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, limit);
    QFETCH(bool, fits);
    WorkerPool pool(4);
    IndexReadOptions options;
    options.pool = &pool;
    options.memoryLimit = limit;
    const IndexReadResult read = readIndexBytes(bytes, options);
    QCOMPARE(read.ok(), fits);
    if (!fits)
        QCOMPARE(read.error, IndexReadError::TooLarge);
}

// A file that is cut short, grows or is rewritten after the first pieces were read gives
// no index: what was read was never all in the file at once.
void TestIndexReader::refusesAFileThatChangesWhileRead_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("truncated") << 0;
    QTest::newRow("appended to") << 1;
    QTest::newRow("rewritten, same size") << 2;
}

void TestIndexReader::refusesAFileThatChangesWhileRead()
{
    QFETCH(int, change);
    QTemporaryDir dir;
    QByteArray bytes;
    while (bytes.size() < (40 << 20))
        bytes += "models/kind/item_" + QByteArray::number(bytes.size()) + ".pack:tex_a_b\n";
    const QString path = writeFile(dir.filePath("changing.txt"), bytes);
    bool changed = false;
    IndexReadOptions options;
    IndexReadTesting::setAfterPiece(options, [&](qint64) {
        if (std::exchange(changed, true))
            return;
        QFile file(path);
        switch (change) {
        case 0:
            QVERIFY(file.resize(bytes.size() / 2));
            break;
        case 1:
            QVERIFY(file.open(QIODevice::Append));
            file.write("more.img:x\n");
            break;
        default:
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write("X");
            file.close();
            // Same size, a later time: the kind of change a size check alone misses.
            QFile(path).setFileTime(
                QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
            break;
        }
    });
    const IndexReadResult read = readIndexFile(path, options);
    QVERIFY(changed);
    QCOMPARE(read.error, IndexReadError::Changed);
}

namespace {

// This process's resident size, in bytes; -1 where it cannot be told.
qint64 residentBytes()
{
#if defined(Q_OS_LINUX)
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
#else
    return -1;
#endif
}

} // namespace

void TestIndexReader::aDroppedIndexGivesItsMemoryBack()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's allocator keeps freed memory on purpose");
#endif
    if (residentBytes() < 0)
        QSKIP("the resident size is read from Linux's /proc");
    // As the program is set up; the tables of a load are made on several threads, each
    // with a heap of its own.
    returnLargeBlocksToTheSystem();
    QByteArray bytes;
    for (int line = 0; line < 400000; ++line)
        bytes += "models/a/b_" + QByteArray::number(qint64(line) * 7919 % 400000) + ".img:tex_"
            + QByteArray::number(line) + '\n';
    const qint64 before = residentBytes();
    LineStorePtr lines = loadBytes(bytes, QLocale(QStringLiteral("en_US")), 4);
    QVERIFY(lines);
    lines.reset();
    // What the allocator keeps for its own use is far less than the index's tables.
    const qint64 kept = residentBytes() - before;
    QVERIFY2(kept < bytes.size() / 16,
        qPrintable(QStringLiteral("%1 bytes kept of an index of %2").arg(kept).arg(bytes.size())));
}

QTEST_GUILESS_MAIN(TestIndexReader)
#include "tst_indexreader.moc"
