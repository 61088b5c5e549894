// SPDX-License-Identifier: MIT
// Splitting a line into its shown fields, matching a term, and filtering the rows.
#include "fields.h"
#include "matcher.h"
#include "roworder.h"
#include "textscan.h"
#include "textscan_testing.h"
#include "workerpool.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>

#include "coresupport.h"

// Checks field splitting, line matching and line sets against answers listed by hand or worked out
// by a plainer method. Qt Test runs a slot once for each row that its _data partner adds. The
// matching slots turn text into a store with loadBytes, scan it through findMatchingLines and a
// WorkerPool, and compare the line numbers that linesOf reads from the result. The slots share no
// state, and random input is drawn from fixed seeds, so a failure can be repeated.
class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void matching_data();
    void matching();
    void matchingAgreesWithContains();
    void longTermsInRepetitiveText_data();
    void longTermsInRepetitiveText();
    void linesInOrderKeepsTheOrder();
    void setFilledInPartsCountsEachLineOnce_data();
    void setFilledInPartsCountsEachLineOnce();
};

void TestSearch::fields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("imageFile");
    QTest::addColumn<QString>("textureName");

    QTest::newRow("no colon") << "loose.img"
                              << "loose.img"
                              << "";
    QTest::newRow("one colon") << "a.img:brick"
                               << "a.img"
                               << "brick";
    // The image file is units 0 to 5 and the texture name 6 to 11. The second colon ends the name,
    // and a TAB would end it too.
    QTest::newRow("three fields and a TAB") << "a.img:brick:dxt5\tnote:x"
                                            << "a.img"
                                            << "brick";
    QTest::newRow("leading TAB") << "\ta.img:brick"
                                 << ""
                                 << "";
    QTest::newRow("leading colon") << ":brick:x"
                                   << ""
                                   << "brick";
    QTest::newRow("empty second field") << "a.img::x"
                                        << "a.img"
                                        << "";
    QTest::newRow("trailing colon") << "a.img:"
                                    << "a.img"
                                    << "";
    QTest::newRow("colon only after TAB") << "a.img\tb:c"
                                          << "a.img"
                                          << "";
    QTest::newRow("blanks kept") << " a.img : b "
                                 << " a.img "
                                 << " b ";
    // fields() puts "next:line" after every row and passes the end of the whole text, so a scan
    // that missed the line end would find the colon there.
    QTest::newRow("not past the line end") << "a.img"
                                           << "a.img"
                                           << "";
}

void TestSearch::fields()
{
    QFETCH(QString, line);
    QFETCH(QString, imageFile);
    QFETCH(QString, textureName);
    // The line as a store holds it, with a line end and another line after it.
    const QString text = line + QStringLiteral("\r\nnext:line");
    const char16_t *const units = QStringView(text).utf16();
    const FieldBounds bounds = fieldBounds(units, units + text.size());
    QCOMPARE(text.mid(0, bounds.imageFileEnd), imageFile);
    QCOMPARE(text.mid(bounds.textureNameBegin, bounds.textureNameEnd - bounds.textureNameBegin),
        textureName);
    const QByteArray bytes = text.toUtf8();
    const auto *const bytesBegin = reinterpret_cast<const uchar *>(bytes.constData());
    const FieldBounds utf8 = fieldBounds(bytesBegin, bytesBegin + bytes.size());
    QCOMPARE(QString::fromUtf8(bytes.mid(0, utf8.imageFileEnd)), imageFile);
    QCOMPARE(QString::fromUtf8(
                 bytes.mid(utf8.textureNameBegin, utf8.textureNameEnd - utf8.textureNameBegin)),
        textureName);
}

void TestSearch::matching_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QList<quint32>>("lines");

    // 0: a.img:brick_red  1: b.img:Brick\tnote red  2: c.img:moss:brick  3: " d.img:x "
    QTest::newRow("empty term matches all") << "" << QList<quint32> {0, 1, 2, 3};
    QTest::newRow("case matters") << "brick" << QList<quint32> {0, 2};
    QTest::newRow("only after the TAB") << "note" << QList<quint32> {1};
    QTest::newRow("spans a colon") << "img:B" << QList<quint32> {1};
    QTest::newRow("third field") << "moss:brick" << QList<quint32> {2};
    QTest::newRow("blanks are part of the term") << " d" << QList<quint32> {3};
    QTest::newRow("trailing blank") << "x " << QList<quint32> {3};
    QTest::newRow("no match") << "slate" << QList<quint32> {};
    // The text does hold this sequence, where the "// red" line meets c.img, so a scan that
    // ignored line ends would report a match.
    QTest::newRow("never across two lines") << "red\nc.img" << QList<quint32> {};
    QTest::newRow("whole line") << "a.img:brick_red" << QList<quint32> {0};
    QTest::newRow("longer than any line") << "a.img:brick_red_and_more" << QList<quint32> {};
    QTest::newRow("single character in several places") << "r" << QList<quint32> {0, 1, 2};
    QTest::newRow("only in a comment line") << "// red" << QList<quint32> {};
}

void TestSearch::matching()
{
    QFETCH(QString, term);
    QFETCH(QList<quint32>, lines);
    // Line ends are mixed and the last line has none, so the end of the data has to close it, with
    // its trailing blank kept.
    const QByteArray text
        = "a.img:brick_red\r\nb.img:Brick\tnote red\n// red\nc.img:moss:brick\n d.img:x ";
    WorkerPool pool(2);
    // In UTF-8, and in UTF-16 that a byte-order mark asks for.
    const LineStorePtr utf8 = loadBytes(text);
    QCOMPARE(linesOf(findMatchingLines(*utf8, term, pool)), lines);
    const LineStorePtr wide
        = loadBytes("\xFF\xFE" + utf16(QString::fromUtf8(text), QSysInfo::LittleEndian));
    // Without this check the second comparison could pass on a store converted to UTF-8 and leave
    // the UTF-16 scan untested.
    QVERIFY(wide->isUtf16());
    QCOMPARE(linesOf(findMatchingLines(*wide, term, pool)), lines);
}

// The vectorised scan against the plain one, on text where near-misses abound, with
// non-ASCII text and terms, over several threads.
void TestSearch::matchingAgreesWithContains()
{
    QRandomGenerator random(20261218);
    // The emoji takes two UTF-16 units and the loops draw single units, so its halves also turn up
    // apart.
    const QString alphabet = u"ab:\t \u00E9\u20AC\U0001F600"_qs;
    QString text;
    for (int line = 0; line < 3000; ++line) {
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(alphabet.size()))];
        text += u'\n';
    }
    const LineStorePtr store = loadBytes(markedUtf8(text));
    // The reference lines are read back from the store, so both searches number the same lines and
    // see the same characters, including whatever the conversion to UTF-8 made of a lone half.
    const QStringList lines = storeLines(*store);
    WorkerPool pool(3);
    for (int round = 0; round < 300; ++round) {
        QString term;
        const int length = 1 + random.bounded(12);
        for (int i = 0; i < length; ++i)
            term += alphabet[random.bounded(int(alphabet.size()))];
        QList<quint32> expected;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(term))
                expected.append(quint32(i));
        }
        QCOMPARE(linesOf(findMatchingLines(*store, term, pool)), expected);
    }
}

// Long terms in text that nearly matches them everywhere: the search that gives up on
// its candidates for the linear one still finds exactly what a plain search finds.
void TestSearch::longTermsInRepetitiveText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("term");
    const QString as = QString(4000, u'a');
    // Only the second line matches: its b has 4000 a's on each side and the term asks for 1500.
    // The first line agrees for 1500 units at one start after another, then fails at the b.
    QTest::newRow("a term that fails only in its middle")
        << as + "\n" + as + "b" + as + "\nb" << QString(1500, u'a') + "b" + QString(1500, u'a');
    QTest::newRow("periodic term") << QString(3000, u'a') + "ab\n" + QString("ab").repeated(2000)
                                   << QString("ab").repeated(700);
    // The term has 1001 units and the text 6003, so the one match starts at 5002 and ends with the
    // text.
    QTest::newRow("found at the very end")
        << QString("xy").repeated(3000) + "xyz" << QString("xy").repeated(500) + "z";
    QTest::newRow("never found") << QString("abc").repeated(3000)
                                 << QString("abc").repeated(400) + "d";
}

void TestSearch::longTermsInRepetitiveText()
{
    QFETCH(QString, text);
    QFETCH(QString, term);
    const QStringList lines = text.split(u'\n');
    QList<quint32> expected;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(term))
            expected.append(quint32(i));
    }
    WorkerPool pool(2);
    QCOMPARE(linesOf(findMatchingLines(*loadBytes(markedUtf8(text)), term, pool)), expected);
    // The linear search on its own, against the same plain one, in UTF-16 units.
    const SubstringFinder<char16_t> finder(QStringView(term).utf16(), term.size());
    const char16_t *const begin = QStringView(text).utf16();
    const char16_t *const end = begin + text.size();
    // This search runs over the whole text, line breaks included. No term holds a line break, so a
    // hit still lies within one line.
    const qsizetype plain = text.indexOf(term);
    const char16_t *const found = SubstringFinderTesting::findTwoWay(finder, begin, end);
    // findTwoWay reports a miss by returning end, indexOf by returning -1.
    QCOMPARE(found == end ? -1 : found - begin, plain);
}

void TestSearch::linesInOrderKeepsTheOrder()
{
    QRandomGenerator random(11);
    std::vector<quint32> order(100000);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    WorkerPool pool(7);
    // Chances in a thousand that a line is in the set. bounded(1000) gives 0 to 999, so 0 leaves
    // the set empty, 1 takes about 100 of the 100000 lines and 1000 takes them all.
    for (int permille : {0, 1, 500, 1000}) {
        LineSet set(qsizetype(order.size()));
        for (qsizetype line = 0; line < set.lineCount(); ++line) {
            if (random.bounded(1000) < permille)
                set.insert(line);
        }
        QList<quint32> expected;
        for (quint32 line : order) {
            if (set.contains(line))
                expected.append(line);
        }
        // linesInOrder gets a bare pointer without a length, so order must hold an entry for each
        // of the set's lines; the set is made from order.size() for that.
        const UnitArray<quint32> rows = linesInOrder(order.data(), set, pool);
        QCOMPARE(QList<quint32>(rows.begin(), rows.end()), expected);
    }
}

void TestSearch::setFilledInPartsCountsEachLineOnce_data()
{
    QTest::addColumn<qsizetype>("lineCount");
    QTest::addColumn<qsizetype>("linesPerPart");

    QTest::newRow("one part, a word and a bit") << qsizetype(65) << qsizetype(128);
    // 1000 lines make 15 full parts and one of 40. All part sizes here are multiples of 64, so
    // with 64 lines to a word no two parts write the same word.
    QTest::newRow("parts of one word, the last short") << qsizetype(1000) << qsizetype(64);
    QTest::newRow("many parts") << qsizetype(100003) << qsizetype(64 * 16);
    QTest::newRow("no lines") << qsizetype(0) << qsizetype(64);
}

// Filled from many threads at once, with lines given more than once, a set holds and
// counts the same lines as one filled line by line.
void TestSearch::setFilledInPartsCountsEachLineOnce()
{
    QFETCH(qsizetype, lineCount);
    QFETCH(qsizetype, linesPerPart);
    const auto wanted = [](qsizetype line) { return line % 3 == 0 || line % 64 == 63; };
    LineSet oneByOne(lineCount);
    for (qsizetype line = 0; line < lineCount; ++line) {
        if (wanted(line)) {
            oneByOne.insert(line);
            oneByOne.insert(line);
        }
    }
    WorkerPool pool(7);
    LineSet inParts(lineCount);
    // The callback can run on several threads at once. It shares only wanted, which holds no
    // state, and inserts only lines from its own part's range.
    inParts.fillInParts(pool, linesPerPart, [&](LineSet::Part &part) {
        for (qsizetype line = part.first(); line < part.end(); ++line) {
            if (wanted(line)) {
                part.insert(line);
                part.insert(line);
            }
        }
    });
    QCOMPARE(linesOf(inParts), linesOf(oneByOne));
    QCOMPARE(inParts.count(), qsizetype(linesOf(oneByOne).size()));
    QCOMPARE(oneByOne.count(), inParts.count());
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
