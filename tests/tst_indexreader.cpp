// Reading an index: encodings, line ends, which lines are kept.
#include "indexreader.h"
#include "linestorebuilder.h"

#include <QTemporaryDir>
#include <QTest>

#include "testsupport.h"

namespace {

QByteArray utf16(const QString &text, QSysInfo::Endian endian)
{
    QByteArray bytes;
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(endian == QSysInfo::LittleEndian ? low : high);
        bytes.append(endian == QSysInfo::LittleEndian ? high : low);
    }
    return bytes;
}

} // namespace

class TestIndexReader : public QObject
{
    Q_OBJECT

private slots:
    void acceptedLines_data();
    void acceptedLines();
    void sameLinesWhateverThePieces_data();
    void sameLinesWhateverThePieces();
    void readsFilesOnDisk();
    void refusesWhatIsNotARegularFile();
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
    const LineStorePtr store = readIndexBytes(bytes);
    QVERIFY(store);
    QCOMPARE(store->toStringList(), lines);
}

void TestIndexReader::sameLinesWhateverThePieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8 multibyte and bad bytes") << QByteArray(
        "\xC3\xA9t\xC3\xA9:\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\xE2\x82x\xC3\r\xF0\x9F\x98");
    QTest::newRow("UTF-16 LE with a pair and a lone surrogate") << QByteArray("\xFF\xFE")
            + utf16(u"a\U0001F600b\r\n"_qs, QSysInfo::LittleEndian)
            + QByteArray("\x00\xD8x\x00\n\x00z", 7);
    QTest::newRow("UTF-16 BE odd length") << QByteArray("\xFE\xFF\x00"
                                                        "a\x00\n\x00",
        7);
}

void TestIndexReader::sameLinesWhateverThePieces()
{
    QFETCH(QByteArray, bytes);
    const QStringList whole = readIndexBytes(bytes)->toStringList();
    for (qsizetype pieceSize = 1; pieceSize <= 7; ++pieceSize) {
        LineStoreBuilder builder;
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            QVERIFY(builder.append(
                QByteArrayView(bytes).sliced(at, qMin(pieceSize, bytes.size() - at))));
        QCOMPARE(builder.finish()->toStringList(), whole);
    }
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
    const IndexReadResult latin1 = readIndexFile(writeFile(dir.filePath("big.txt"), big));
    QVERIFY(latin1.ok());
    QVERIFY(latin1.lines->isLatin1());
    QCOMPARE(latin1.lines->size(), expected.size());
    QCOMPARE(latin1.lines->toStringList(), expected);

    // A character beyond Latin-1 after many pieces: what came before is widened, not lost.
    big += "tail.img:\xE2\x82\xAC";
    expected += QString::fromLocal8Bit("tail.img:\xE2\x82\xAC");
    const IndexReadResult wide = readIndexFile(writeFile(dir.filePath("wide.txt"), big));
    QVERIFY(wide.ok());
    QVERIFY(!wide.lines->isLatin1());
    QCOMPARE(wide.lines->toStringList(), expected);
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

QTEST_GUILESS_MAIN(TestIndexReader)
#include "tst_indexreader.moc"
