// SPDX-License-Identifier: MIT
// The order of each column against the collator itself: random texts of many scripts,
// ranked by the load and by the reference ranker, in several languages.
#include "collation.h"
#include "linestore.h"
#include "ranking/columntexts_testing.h"
#include "ranking/referenceranker.h"
#include "ranking/regioncopy_testing.h"
#include "unitchecks.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <tuple>
#include <vector>

#include "coresupport.h"

namespace {

// Texts of one kind: what the characters are drawn from.
enum class Mix {
    Everything, // ASCII, accents, Greek, CJK, emoji, combining marks, controls
    MostlyAscii, // ASCII with now and then a character beyond it
    Ascii,
    TopOfTheBmp, // ASCII, U+E000 and above, and characters beyond the BMP
};

QString randomText(QRandomGenerator &random, Mix mix)
{
    static const QString ascii
        = QStringLiteral("abcxyzABCXYZ0129 _-./!~`^'\"()[]{}@#$%&*+=<>?,;|\\chCHaAiIlL");
    static const QString wide = u"\u00E9\u00C9\u00E4\u00C5\u00F6\u00FC\u00DF\u0131\u0130\u00E6"
                                u"\u03B1\u03A9\u4E2D\u6587\u3042\u30A2\u0301\u0308\u0001\u001F"
                                u"\uFEFF\u00A0"_qs;
    static const QString top = u"\uE000\uF8FF\uFFFD\uFFEE"_qs;
    QString text;
    const int length = random.bounded(7);
    for (int i = 0; i < length; ++i) {
        const quint32 pick = random.bounded(100);
        QChar c;
        if (mix == Mix::Everything && pick < 40)
            c = wide[random.bounded(int(wide.size()))];
        else if (mix == Mix::MostlyAscii && pick < 1)
            c = wide[random.bounded(int(wide.size()))];
        else if (mix == Mix::Everything && pick < 45)
            text += u"\U0001F600"_qs;
        else if (mix == Mix::TopOfTheBmp && pick < 20)
            c = top[random.bounded(int(top.size()))];
        else if (mix == Mix::TopOfTheBmp && pick < 30)
            text += pick % 2 ? u"\U00010000"_qs : u"\U0001F600"_qs;
        else
            c = ascii[random.bounded(int(ascii.size()))];
        // No "//", which would make a comment of the line.
        if (c == u'/' && text.endsWith(u'/'))
            continue;
        if (!c.isNull())
            text += c;
    }
    return text;
}

// `count` index lines, many sharing one field or both, as real indexes do.
QStringList randomLines(quint32 seed, int count, Mix mix)
{
    QRandomGenerator random(seed);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        if (!lines.isEmpty() && random.bounded(10) == 0) {
            lines.append(lines[random.bounded(int(lines.size()))]);
            continue;
        }
        QString image = randomText(random, mix);
        if (!lines.isEmpty() && random.bounded(4) == 0)
            image = referenceField(lines.back(), 0);
        QString line = image + u':' + randomText(random, mix);
        if (line.endsWith(u'/') || line == QStringLiteral("/"))
            line += u'x';
        lines.append(line);
    }
    return lines;
}

// The order a list shows, as the reference ranker gives it from the test's own split of
// the lines into fields.
QList<quint32> referenceOrder(const QStringList &lines, int column, const Collation &collation)
{
    std::vector<LineTexts> texts;
    for (const QString &line : lines)
        texts.push_back({referenceField(line, 0), referenceField(line, 1)});
    const std::vector<quint32> order = ReferenceRanker(collation).order(texts, column);
    return QList<quint32>(order.begin(), order.end());
}

// What every second line of a large index starts with.
enum class Starts {
    Path, // one shared start, as a folder
    Long, // small groups that agree far beyond where keys are read a few bytes at a time
    Layered, // a few words, then a few longer ones: large groups that agree for a while
};

QString startOf(qsizetype line, Starts starts)
{
    static const QString words[] = {QStringLiteral("textures"), QStringLiteral("vehicles"),
        QStringLiteral("Textures"), QStringLiteral("interior")};
    static const QString layers[] = {QStringLiteral("/wheel_and_frame_"),
        QStringLiteral("/wheel_and_frame_rusted_"), QStringLiteral("/dash_panel_parts_")};
    switch (starts) {
    case Starts::Path:
        return QStringLiteral("models/vehicles/v");
    case Starts::Long:
        return QString::number(line % 20000) + QString(300, u'x') + QString::number(line % 7);
    case Starts::Layered:
        return words[line / 2 % 4] + layers[line / 8 % 3];
    }
    return {};
}

QString describe(const QStringList &lines, const QList<quint32> &got, const QList<quint32> &want)
{
    if (got.size() != want.size())
        return QStringLiteral("%1 rows, want %2").arg(got.size()).arg(want.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        if (got[i] != want[i])
            return QStringLiteral("at %1: got line %2 '%3', want line %4 '%5'")
                .arg(i)
                .arg(got[i])
                .arg(lines[got[i]])
                .arg(want[i])
                .arg(lines[want[i]]);
    }
    return {};
}

// An index of `text`: UTF-16 or UTF-8, each with its byte-order mark.
QByteArray indexBytes(const QString &text, bool utf16Text)
{
    return utf16Text ? QByteArray("\xFF\xFE") + utf16(text, QSysInfo::LittleEndian)
                     : markedUtf8(text);
}

// Loads `bytes` on one thread and on seven, and holds the lines read to `lines` and every
// column's order to the collator's.
void verifyOrdersOnThreads(
    const QByteArray &bytes, const QLocale &language, const QStringList &lines, bool utf16Text)
{
    const Collation collation(language);
    for (int threads : {1, 7}) {
        const LineStorePtr store = loadBytes(bytes, language, threads);
        QVERIFY(store);
        QCOMPARE(store->isUtf16(), utf16Text);
        QCOMPARE(storeLines(*store), lines);
        for (int column = 0; column < LineStore::ColumnCount; ++column) {
            const QList<quint32> want = referenceOrder(lines, column, collation);
            const QList<quint32> got = orderOf(*store, column);
            QVERIFY2(got == want, qPrintable(describe(lines, got, want)));
        }
    }
}

} // namespace

class TestCollation : public QObject
{
    Q_OBJECT

private slots:
    void orderFollowsTheCollator_data();
    void orderFollowsTheCollator();
    void manyTextsOnManyThreads_data();
    void manyTextsOnManyThreads();
    void aFewDifferWhereTheRestAgree_data();
    void aFewDifferWhereTheRestAgree();
    void textsCountedFromManyBases_data();
    void textsCountedFromManyBases();
    void tablesReadInRegions_data();
    void tablesReadInRegions();
    void fieldsCutWhereTheLinesSay_data();
    void fieldsCutWhereTheLinesSay();
    void unitChecksAsUnitByUnit();
    void plainCharactersOrderAsTheCollatorDoes_data();
    void plainCharactersOrderAsTheCollatorDoes();
    void readsTheLocaleOnce();
};

void TestCollation::orderFollowsTheCollator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("mix");
    QTest::addColumn<bool>("utf16Text");
    const char *const locales[]
        = {"C", "en_US", "de_DE", "sv_SE", "da_DK", "cs_CZ", "tr_TR", "ja_JP"};
    for (const QString locale : locales) {
        const QByteArray name = locale.toLatin1();
        for (Mix mix : {Mix::Everything, Mix::MostlyAscii, Mix::Ascii})
            QTest::addRow("%s, mix %d", name.constData(), int(mix)) << locale << int(mix) << false;
        QTest::addRow("%s, UTF-16 text", name.constData())
            << locale << int(Mix::Everything) << true;
    }
    QTest::addRow("C, the top of the BMP") << "C" << int(Mix::TopOfTheBmp) << false;
    QTest::addRow("C, the top of the BMP in UTF-16") << "C" << int(Mix::TopOfTheBmp) << true;
}

void TestCollation::orderFollowsTheCollator()
{
    QFETCH(QString, locale);
    QFETCH(int, mix);
    QFETCH(bool, utf16Text);
    QStringList lines = randomLines(qHash(locale) ^ quint32(mix), 3000, Mix(mix));
    // A byte-order mark at the very start of a file is no text.
    if (lines.front().startsWith(QChar(QChar::ByteOrderMark)))
        lines.front().prepend(u'x');
    const QString text = lines.join(u'\n');
    // The collation is made from a QLocale, so no system locale need be installed.
    verifyOrdersOnThreads(indexBytes(text, utf16Text), QLocale(locale), lines, utf16Text);
}

// Enough texts that the ranking spreads them over buckets and threads; every thread count
// must give the one order.
void TestCollation::manyTextsOnManyThreads_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("mix");
    QTest::addColumn<int>("starts");
    QTest::newRow("C") << "C" << int(Mix::TopOfTheBmp) << int(Starts::Path);
    QTest::newRow("en_US, ASCII") << "en_US" << int(Mix::Ascii) << int(Starts::Path);
    QTest::newRow("en_US, mostly ASCII") << "en_US" << int(Mix::MostlyAscii) << int(Starts::Path);
    QTest::newRow("C, long starts") << "C" << int(Mix::Ascii) << int(Starts::Long);
    QTest::newRow("en_US, long starts") << "en_US" << int(Mix::Ascii) << int(Starts::Long);
    QTest::newRow("C, layered starts") << "C" << int(Mix::Ascii) << int(Starts::Layered);
    QTest::newRow("en_US, layered starts")
        << "en_US" << int(Mix::MostlyAscii) << int(Starts::Layered);
}

void TestCollation::manyTextsOnManyThreads()
{
    QFETCH(QString, locale);
    QFETCH(int, mix);
    QFETCH(int, starts);
    const QLocale language(locale);
    const Collation collation(language);
    // Without the collator's keys, the ranking compares whole texts: the row is for keys.
    if (Starts(starts) != Starts::Path && !collation.isCodeUnitOrder() && !collation.hasSortKeys())
        QSKIP("the collator gives no sort keys here");
    QStringList lines = randomLines(99, 150000, Mix(mix));
    // Shared starts, as real paths have.
    for (qsizetype i = 0; i < lines.size(); i += 2)
        lines[i].prepend(startOf(i, Starts(starts)));
    const QByteArray bytes = markedUtf8(lines.join(u'\n'));
    QList<quint32> want[LineStore::ColumnCount];
    for (int column = 0; column < LineStore::ColumnCount; ++column)
        want[column] = referenceOrder(lines, column, collation);
    for (int threads : {1, 2, 7, 16}) {
        const LineStorePtr store = loadBytes(bytes, language, threads);
        for (int column = 0; column < LineStore::ColumnCount; ++column) {
            const QList<quint32> got = orderOf(*store, column);
            QVERIFY2(got == want[column], qPrintable(describe(lines, got, want[column])));
        }
    }
}

// Many texts that agree for their first bytes and a few that differ there, together in
// one place of the file: wherever that place is, the few must sort after the rest, even
// when the texts are spread over buckets in slices, and where the rest differ within the
// first key read, as a sample of the texts finds.
void TestCollation::aFewDifferWhereTheRestAgree_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("where"); // where in the file the few stand, from 0 to 1
    QTest::addColumn<int>("restAgree"); // how many letters the rest share before a number
    QTest::addColumn<int>("fewDifferAt"); // where the few have another letter
    for (const char *locale : {"C", "en_US"}) {
        QTest::addRow("%s, at the start", locale) << locale << 0.0 << 16 << 8;
        QTest::addRow("%s, in the middle", locale) << locale << 0.5 << 16 << 8;
        QTest::addRow("%s, at the end", locale) << locale << 1.0 << 16 << 8;
        QTest::addRow("%s, at the start, within the first key", locale) << locale << 0.0 << 6 << 2;
        QTest::addRow("%s, in the middle, within the first key", locale) << locale << 0.5 << 6 << 2;
        QTest::addRow("%s, at the end, within the first key", locale) << locale << 1.0 << 6 << 2;
    }
}

void TestCollation::aFewDifferWhereTheRestAgree()
{
    QFETCH(QString, locale);
    QFETCH(double, where);
    QFETCH(int, restAgree);
    QFETCH(int, fewDifferAt);
    constexpr int Lines = 100000;
    constexpr int Few = 5;
    const int firstOfFew = int(where * (Lines - Few));
    const QString rest(restAgree, u'a');
    QString fewStart = rest;
    fewStart[fewDifferAt] = u'b';
    QStringList lines;
    for (int i = 0; i < Lines; ++i) {
        const bool few = i >= firstOfFew && i < firstOfFew + Few;
        // The few are numbered from 0, so that only their first bytes put them last.
        lines.append((few ? fewStart : rest) + QString::number(few ? i - firstOfFew : i)
            + QStringLiteral(":t"));
    }
    const QLocale language(locale);
    const LineStorePtr store = loadBytes(lines.join(u'\n').toUtf8(), language, 16);
    QVERIFY(store);
    const QList<quint32> want = referenceOrder(lines, 0, Collation(language));
    const QList<quint32> got = orderOf(*store, 0);
    QVERIFY2(got == want, qPrintable(describe(lines, got, want)));
}

// Past 4G units of text, the texts' places count from several bases. Small blocks take a
// small index that way, with bases changing within a slice, between slices, and within a
// run of lines that share a text.
void TestCollation::textsCountedFromManyBases_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("blockBits");
    QTest::addColumn<bool>("utf16");
    for (const char *locale : {"C", "en_US"}) {
        QTest::addRow("%s, 64 units", locale) << locale << 6 << false;
        QTest::addRow("%s, 4096 units", locale) << locale << 12 << false;
        QTest::addRow("%s, UTF-16, 4096 units", locale) << locale << 12 << true;
    }
}

void TestCollation::textsCountedFromManyBases()
{
    QFETCH(QString, locale);
    QFETCH(int, blockBits);
    QFETCH(bool, utf16);
    const QStringList lines = randomLines(7, blockBits < 8 ? 3000 : 40000, Mix::MostlyAscii);
    const QString text = lines.join(u'\n');
    const QByteArray bytes = indexBytes(text, utf16);
    const QLocale language(locale);
    QList<quint32> want[LineStore::ColumnCount];
    for (int column = 0; column < LineStore::ColumnCount; ++column)
        want[column] = referenceOrder(lines, column, Collation(language));
    ranking::ColumnTextsTesting::setSpanBlockBits(blockBits);
    const auto restore = qScopeGuard([] { ranking::ColumnTextsTesting::setSpanBlockBits(32); });
    for (int threads : {1, 7}) {
        const LineStorePtr store = loadBytes(bytes, language, threads);
        QVERIFY(store);
        QCOMPARE(store->isUtf16(), utf16);
        for (int column = 0; column < LineStore::ColumnCount; ++column) {
            const QList<quint32> got = orderOf(*store, column);
            QVERIFY2(got == want[column], qPrintable(describe(lines, got, want[column])));
        }
    }
}

// Tables past the shared cache are read and written region by region. Small regions take
// a small index that way: texts and lines dealt out to many regions, a region of one item,
// runs of lines crossing the words of their bits.
void TestCollation::tablesReadInRegions_data()
{
    QTest::addColumn<int>("regionShift");
    QTest::addColumn<int>("threads");
    QTest::addRow("one text a region, one thread") << 1 << 1;
    QTest::addRow("one text a region") << 1 << 7;
    QTest::addRow("64 texts a region") << 6 << 7;
    QTest::addRow("4096 texts a region") << 12 << 3;
}

void TestCollation::tablesReadInRegions()
{
    QFETCH(int, regionShift);
    QFETCH(int, threads);
    const QStringList lines = randomLines(11, 20000, Mix::MostlyAscii);
    const QLocale language("en_US");
    QList<quint32> want[LineStore::ColumnCount];
    for (int column = 0; column < LineStore::ColumnCount; ++column)
        want[column] = referenceOrder(lines, column, Collation(language));
    ranking::RegionCopyTesting::setRegionShiftForAll(regionShift);
    const auto restore = qScopeGuard([] { ranking::RegionCopyTesting::setRegionShiftForAll(0); });
    const LineStorePtr store = loadBytes(markedUtf8(lines.join(u'\n')), language, threads);
    QVERIFY(store);
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        const QList<quint32> got = orderOf(*store, column);
        QVERIFY2(got == want[column], qPrintable(describe(lines, got, want[column])));
    }
}

namespace {

// Lines whose fields are long and short, hold units the collator must order and the top
// of the BMP, and end at ':' or TAB, several of them; neighbours share their image file
// or differ from it in one unit only. Between them: skipped lines and every line end.
QString tangledFieldsText(quint32 seed, QStringList &lines)
{
    QRandomGenerator random(seed);
    const QString units = u"ab\u0001\u007F\u00E9\uE000 "_qs;
    const auto field = [&] {
        QString text(random.bounded(4) == 0 ? random.bounded(90) : random.bounded(20), u'a');
        for (QChar &c : text)
            c = units[random.bounded(random.bounded(3) == 0 ? int(units.size()) : 2)];
        return text;
    };
    const QString separators = u"::\t"_qs;
    const QStringList ends {u"\n"_qs, u"\r\n"_qs, u"\r"_qs, u"\n//x\n"_qs, u"\n\r\n"_qs};
    QString text;
    QString image = field();
    for (int i = 0; i < 4000; ++i) {
        const int change = random.bounded(3);
        if (change == 1)
            image = field();
        else if (change == 2 && !image.isEmpty())
            image[random.bounded(int(image.size()))] = u'b';
        QString line = image;
        for (int parts = random.bounded(4); parts > 0; --parts)
            line += separators[random.bounded(int(separators.size()))] + field();
        if (line.isEmpty())
            line = u"a"_qs;
        lines.append(line);
        text += line + ends[random.bounded(int(ends.size()))];
    }
    return text;
}

} // namespace

void TestCollation::fieldsCutWhereTheLinesSay_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("utf16Text");
    // Danish orders "aa" apart: its plain characters are no one range.
    for (const char *locale : {"C", "en_US", "da_DK"}) {
        QTest::addRow("%s", locale) << locale << false;
        QTest::addRow("%s, UTF-16 text", locale) << locale << true;
    }
}

// The ranking finds each line's fields in one pass over the text, a block at a time, and
// checks a text's units a vector at a time: the orders are those of the test's own split.
void TestCollation::fieldsCutWhereTheLinesSay()
{
    QFETCH(QString, locale);
    QFETCH(bool, utf16Text);
    QStringList lines;
    const QString text = tangledFieldsText(qHash(locale), lines);
    verifyOrdersOnThreads(indexBytes(text, utf16Text), QLocale(locale), lines, utf16Text);
}

// The vector checks of a text's units agree with a unit at a time, at every length and
// wherever the first unit that tells stands.
void TestCollation::unitChecksAsUnitByUnit()
{
    using Checks = UnitChecks<char16_t>;
    std::vector<char16_t> a(80, u'm');
    std::vector<char16_t> b(80, u'm');
    for (qsizetype length = 0; length <= 40; ++length) {
        for (qsizetype at = 0; at <= length; ++at) {
            b[size_t(at)] = u'z';
            // A unit past the text tells nothing.
            const bool inside = at < length;
            QCOMPARE(Checks::same(a.data(), b.data(), length), !inside);
            QCOMPARE(Checks::differ(a.data(), length, b.data(), length), inside);
            QVERIFY(Checks::differ(a.data(), length, a.data(), length + 1 + at % 2));
            QCOMPARE(Checks::anyAbove(b.data(), length, u'm'), inside);
            QCOMPARE(Checks::allWithin(b.data(), length, u'a', u'm'), !inside);
            b[size_t(at)] = u'\u0001';
            QCOMPARE(Checks::allWithin(b.data(), length, u'a', u'z'), !inside);
            b[size_t(at)] = u'm';
        }
    }
    const uchar bytes[40] = {
        'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 0xEE};
    QVERIFY(UnitChecks<uchar>::anyAbove(bytes, 18, 0xED));
    QVERIFY(!UnitChecks<uchar>::anyAbove(bytes, 17, 'm'));
    QVERIFY(!UnitChecks<uchar>::allWithin(bytes, 18, 0x20, 0x7E));
    QVERIFY(UnitChecks<uchar>::allWithin(bytes, 17, 'm', 'm'));
}

// The characters the ranking orders without the collator: every text of two of them must
// order by their ranks as the collator orders it, where the platform gives sort keys.
void TestCollation::plainCharactersOrderAsTheCollatorDoes_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *locale : {"en_US", "de_DE", "sv_SE", "da_DK", "cs_CZ", "tr_TR", "ja_JP"})
        QTest::newRow(locale) << locale;
}

void TestCollation::plainCharactersOrderAsTheCollatorDoes()
{
    QFETCH(QString, locale);
    const QLocale language(locale);
    const Collation collation(language);
    if (!collation.hasSortKeys())
        QSKIP("the collator gives no sort keys here");
    const auto &primary = collation.primaryRanks();
    const auto &tertiary = collation.tertiaryRanks();
    QString plain;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        if (primary[c] != 0)
            plain += QChar(c);
    }
    // Every locale here orders most letters one by one.
    QVERIFY2(plain.count(QRegularExpression(QStringLiteral("[a-z]"))) >= 20, qPrintable(plain));
    QStringList texts;
    for (const QChar x : plain) {
        for (const QChar y : plain)
            texts.append(QString(x) + y);
    }
    const auto ranks = [&](const QString &text) {
        return std::make_tuple(primary[text[0].unicode()], primary[text[1].unicode()],
            tertiary[text[0].unicode()], tertiary[text[1].unicode()]);
    };
    QCollator collator(language);
    std::stable_sort(texts.begin(), texts.end(),
        [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    for (qsizetype i = 1; i < texts.size(); ++i) {
        const bool tied = collator.compare(texts[i - 1], texts[i]) == 0;
        const bool ranksTied = ranks(texts[i - 1]) == ranks(texts[i]);
        QVERIFY2(tied == ranksTied && ranks(texts[i - 1]) <= ranks(texts[i]),
            qPrintable(texts[i - 1] + u' ' + texts[i]));
    }
}

// The collation keeps the locale it was made with, whatever the default becomes later.
void TestCollation::readsTheLocaleOnce()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    const Collation collation;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QCOMPARE(collation.locale().name(), QStringLiteral("sv_SE"));
    // Swedish orders å ä ö after z.
    QVERIFY(ReferenceRanker(collation).compare(u"\u00E4"_qs, u"z"_qs) > 0);
    QLocale::setDefault(before);
}

QTEST_GUILESS_MAIN(TestCollation)
#include "tst_collation.moc"
