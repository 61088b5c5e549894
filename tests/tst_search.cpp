// Splitting a line into its shown fields, matching a term, and ordering the rows.
#include "columnranks.h"
#include "fields.h"
#include "indexreader.h"
#include "matcher.h"
#include "roworder.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void matching_data();
    void matching();
    void matchingAgreesWithContains();
    void ranksFollowQStringOrder_data();
    void ranksFollowQStringOrder();
    void rowOrderKeepsFileOrderForEqualTexts();
    void rowOrderOfFewAndMany();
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
}

void TestSearch::fields()
{
    QFETCH(QString, line);
    QFETCH(QString, imageFile);
    QFETCH(QString, textureName);
    const LineFields fields = splitFields(line);
    QCOMPARE(fields.imageFile.toString(), imageFile);
    QCOMPARE(fields.textureName.toString(), textureName);
    QCOMPARE(fieldOf(line, 0).toString(), imageFile);
    QCOMPARE(fieldOf(line, 1).toString(), textureName);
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
    QTest::newRow("never across two lines") << "red\nc.img" << QList<quint32> {};
    QTest::newRow("whole line") << "a.img:brick_red" << QList<quint32> {0};
    QTest::newRow("longer than any line") << "a.img:brick_red_and_more" << QList<quint32> {};
    QTest::newRow("single character in several places") << "r" << QList<quint32> {0, 1, 2};
}

void TestSearch::matching()
{
    QFETCH(QString, term);
    QFETCH(QList<quint32>, lines);
    const LineStorePtr store
        = readIndexBytes("a.img:brick_red\nb.img:Brick\tnote red\nc.img:moss:brick\n d.img:x ");
    const std::vector<quint32> hits = findMatchingLines(*store, term);
    QCOMPARE(QList<quint32>(hits.begin(), hits.end()), lines);
}

// The vectorised scan against the plain one, on text where near-misses abound.
void TestSearch::matchingAgreesWithContains()
{
    QRandomGenerator random(20261218);
    const char alphabet[] = "ab:\t ";
    QByteArray bytes;
    for (int line = 0; line < 3000; ++line) {
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i)
            bytes += alphabet[random.bounded(5)];
        bytes += '\n';
    }
    const LineStorePtr store = readIndexBytes(bytes);
    for (int round = 0; round < 300; ++round) {
        QString term;
        const int length = 1 + random.bounded(12);
        for (int i = 0; i < length; ++i)
            term += QLatin1Char(alphabet[random.bounded(5)]);
        std::vector<quint32> expected;
        for (qsizetype i = 0; i < store->size(); ++i) {
            if (store->line(i).contains(term))
                expected.push_back(quint32(i));
        }
        QCOMPARE(findMatchingLines(*store, term), expected);
    }
}

void TestSearch::ranksFollowQStringOrder_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("case and punctuation")
        << QStringList {"b:2", "B:1", "a:3", "_x:0", "/y:9", u"é:5"_qs, "Z:4", "a:3"};
    QTest::newRow("prefixes and long shared starts")
        << QStringList {"vehicles/harbour_long_name_01.img:x", "vehicles/harbour_long_name_0.img:y",
               "vehicles/harbour_long_name_01.img:z", "vehicles/harbour_long_name_01.imgx:w", "v:1",
               "ve:2", "vehicles:3", "vehicles/harbour_long_name_01.im:4"};
    QTest::newRow("surrogates and the top of the BMP") << QStringList {u"\U0001F600:a"_qs,
        u"\uFFFF:b"_qs, u"\uE000:c"_qs, u"\uD7FF:d"_qs, "z:e", u"\U00010000:f"_qs};
    QTest::newRow("NUL inside and empty fields") << QStringList {
        QString("ab") + QChar(0) + ":x", "ab:y", ":z", "\t:", "ab" + QString(QChar(0)) + QChar(0)};
    QStringList many;
    QRandomGenerator random(7);
    for (int i = 0; i < 5000; ++i) {
        QString field = QStringLiteral("dir/");
        const int length = random.bounded(30);
        for (int c = 0; c < length; ++c)
            field += QChar(char16_t(u'a' + random.bounded(3)));
        many += field + ':' + field.right(random.bounded(6));
    }
    QTest::newRow("thousands, many equal") << many;
}

void TestSearch::ranksFollowQStringOrder()
{
    QFETCH(QStringList, lines);
    // UTF-8 by its mark, whatever the system's encoding.
    const LineStorePtr store = readIndexBytes("\xEF\xBB\xBF" + lines.join('\n').toUtf8());
    QCOMPARE(store->size(), lines.size());
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        const std::vector<quint32> &ranks = store->ranks(LineStore::Column(column));
        for (qsizetype a = 0; a < lines.size(); a += 1 + lines.size() / 200) {
            for (qsizetype b = 0; b < lines.size(); ++b) {
                const int byText = fieldOf(lines[a], column).compare(fieldOf(lines[b], column));
                const int byRank = ranks[a] < ranks[b] ? -1 : ranks[a] > ranks[b] ? 1 : 0;
                if ((byText > 0) - (byText < 0) != byRank)
                    QFAIL(qPrintable(QStringLiteral("column %1: '%2' vs '%3'")
                                         .arg(column)
                                         .arg(lines[a], lines[b])));
            }
        }
    }
}

void TestSearch::rowOrderKeepsFileOrderForEqualTexts()
{
    //                               0      1      2      3      4      5
    const LineStorePtr store = readIndexBytes("b:1\na:9\nb:0\na:9\nc:5\nb:2");
    const std::vector<quint32> all {0, 1, 2, 3, 4, 5};
    const auto &byImage = store->ranks(LineStore::ImageFileColumn);

    QCOMPARE(
        orderedRows(all, byImage, Qt::AscendingOrder), (std::vector<quint32> {1, 3, 0, 2, 5, 4}));
    // Descending mirrors ascending exactly, so a second click reverses the list.
    QCOMPARE(
        orderedRows(all, byImage, Qt::DescendingOrder), (std::vector<quint32> {4, 5, 2, 0, 3, 1}));
    QCOMPARE(orderedRows({1, 3, 5}, store->ranks(LineStore::TextureNameColumn), Qt::AscendingOrder),
        (std::vector<quint32> {5, 1, 3}));
    QCOMPARE(orderedRows({}, byImage, Qt::AscendingOrder), std::vector<quint32> {});
}

// A few rows among many distinct texts take another path than many rows: both must agree
// with a plain stable sort.
void TestSearch::rowOrderOfFewAndMany()
{
    // Few distinct texts, then more than fit a table of counters: each size of problem
    // takes another path, and all must agree with a plain stable sort.
    QRandomGenerator random(11);
    for (int distinct : {3000, 300000}) {
        QByteArray bytes;
        for (int i = 0; i < 100000; ++i)
            bytes += "f" + QByteArray::number(random.bounded(distinct)) + ":t\n";
        const LineStorePtr store = readIndexBytes(bytes);
        const auto &ranks = store->ranks(LineStore::ImageFileColumn);
        for (int permille : {1, 50, 1000}) {
            std::vector<quint32> rows;
            for (quint32 line = 0; line < quint32(store->size()); ++line) {
                if (random.bounded(1000) < permille)
                    rows.push_back(line);
            }
            std::vector<quint32> expected = rows;
            std::stable_sort(expected.begin(), expected.end(),
                [&](quint32 a, quint32 b) { return ranks[a] < ranks[b]; });
            QCOMPARE(orderedRows(rows, ranks, Qt::AscendingOrder), expected);
        }
    }
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
