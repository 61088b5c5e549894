// SPDX-License-Identifier: MIT
// The images the list keeps of its cells: found by everything they were drawn with, and
// bounded, the ones in use outliving the rest.
#include "cellimagecache.h"

#include <QTest>

namespace {

// Keys made here from the same text are equal, so a test tells its keys apart by text alone. The
// braces fill the members in their declared order, and the rows below must change a part away from
// the value it has here.
CellImageCache::Key keyOf(const QString &text)
{
    return {
        text, QSize(100, 20), 1, qRgb(0, 0, 0), qRgb(255, 255, 255), QImage::Format_RGB32, 1, 0};
}

// A new QImage has uninitialised pixels, so the fill gives them a defined value.
QImage imageOf(const QSize &pixels)
{
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

// Lets a Key travel through a test data column and QFETCH. It has to stand at global scope, ahead
// of the first addColumn that uses the type.
Q_DECLARE_METATYPE(CellImageCache::Key)

class TestCellImageCache : public QObject
{
    Q_OBJECT

private slots:
    void everyPartOfTheKeyCounts_data();
    void everyPartOfTheKeyCounts();
    void theImagesInUseOutliveTheRest();
    void takes_data();
    void takes();
};

void TestCellImageCache::everyPartOfTheKeyCounts_data()
{
    using Key = CellImageCache::Key;
    QTest::addColumn<Key>("other");
    // The text must stay the one that everyPartOfTheKeyCounts keeps. With another text, each row
    // would miss for that reason and prove nothing about the part it changes.
    const auto keptBut = [](void (*change)(Key &)) {
        Key key = keyOf(QStringLiteral("tex_moss_000001_d"));
        change(key);
        return key;
    };
    QTest::newRow("text") << keptBut(
        [](Key &key) { key.text = QStringLiteral("tex_moss_000001_n"); });
    QTest::newRow("size") << keptBut([](Key &key) { key.size = QSize(101, 20); });
    QTest::newRow("state") << keptBut([](Key &key) { key.state = 3; });
    QTest::newRow("ink") << keptBut([](Key &key) { key.ink = qRgb(0, 0, 1); });
    QTest::newRow("paper") << keptBut([](Key &key) { key.paper = qRgb(255, 255, 254); });
    QTest::newRow("format") << keptBut(
        [](Key &key) { key.format = QImage::Format_ARGB32_Premultiplied; });
    QTest::newRow("pixel ratio") << keptBut([](Key &key) { key.pixelRatio = 2; });
    QTest::newRow("render hints") << keptBut([](Key &key) { key.renderHints = 1; });
}

void TestCellImageCache::everyPartOfTheKeyCounts()
{
    QFETCH(CellImageCache::Key, other);
    CellImageCache cache;
    const CellImageCache::Key kept = keyOf(QStringLiteral("tex_moss_000001_d"));
    cache.keep(kept, imageOf(QSize(100, 20)));
    // The hit comes first: it shows that the image is held, so the miss after it can only come
    // from the changed part.
    QVERIFY(cache.find(kept));
    QVERIFY(!cache.find(other));
}

// Cells kept one after another, far more than the cache holds: what it holds stays
// bounded, and an image found again each time survives them all.
void TestCellImageCache::theImagesInUseOutliveTheRest()
{
    CellImageCache cache;
    const CellImageCache::Key inUse = keyOf(QStringLiteral("in use"));
    cache.keep(inUse, imageOf(QSize(100, 20)));
    const int count = 10000; // 20 million pixels
    for (int i = 0; i < count; ++i) {
        cache.keep(keyOf(QString::number(i)), imageOf(QSize(100, 20)));
        // Looking the image up is what keeps it in use. Between two lookups 100 images of 2,000
        // pixels come in, 200,000 pixels, far below the bound checked below.
        if (i % 100 == 0)
            QVERIFY2(cache.find(inUse), qPrintable(QString::number(i)));
    }
    int held = 0;
    for (int i = 0; i < count; ++i)
        held += cache.find(keyOf(QString::number(i))) ? 1 : 0;
    // Without this, a cache that holds nothing would pass the bound.
    QVERIFY(held > 0);
    // The bound is 4,194,304 pixels, so at 2,000 pixels an image at most 2,097 of the 10,000 may
    // remain.
    QVERIFY2(qint64(held) * 100 * 20 <= qint64(1) << 22, qPrintable(QString::number(held)));
    QVERIFY(cache.find(keyOf(QString::number(count - 1))));
    QVERIFY(!cache.find(keyOf(QString::number(0))));
    cache.clear();
    QVERIFY(!cache.find(inUse));
}

void TestCellImageCache::takes_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a cell") << QSize(300, 20) << true;
    QTest::newRow("a wide cell at twice the scale") << QSize(900, 36) << true;
    // 400000 x 20 is 8,000,000 pixels, more than the whole bound of 1 << 22 checked above; the
    // wide cell has only 32,400.
    QTest::newRow("a column as wide as a very long text") << QSize(400000, 20) << false;
    QTest::newRow("nothing") << QSize(0, 20) << false;
}

void TestCellImageCache::takes()
{
    QFETCH(QSize, pixels);
    QFETCH(bool, taken);
    QCOMPARE(CellImageCache::takes(pixels), taken);
}

QTEST_MAIN(TestCellImageCache)
#include "tst_cellimagecache.moc"
