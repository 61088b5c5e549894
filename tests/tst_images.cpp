// SPDX-License-Identifier: MIT
// The pictures compiled into the program: the window's three pictures, the named image
// collection behind the default factory, and rich text that shows a collection picture.
#include "embeddedimage.h"
#include "embeddedimagetable.h"
#include "form1.h"
#include "imagecollection.h"
#include "mimesourcefactory.h"
#include "mimesourcefactory_lanternfold.h"
#include "testsupport.h"
#include "windowpictures.h"
#include "windowsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QtEndian>

#if defined(Q_OS_WIN)
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#endif

namespace {

// A null source gives a null image, so a name that finds nothing shows up in the caller as a wrong
// size or a failed comparison, not as a crash.
QImage imageOf(const QMimeData *source)
{
    return source ? qvariant_cast<QImage>(source->imageData()) : QImage();
}

// Asks the default factory and not the collection itself, so the answer depends on the collection
// being registered at that moment.
QImage lookUp(const QString &name)
{
    return imageOf(MimeSourceFactory::defaultFactory()->data(name));
}

// A committed picture of images/artwork, as the toolkit's PNG decoder reads it.
QImage artwork(const QString &file)
{
    QFile png(QStringLiteral(OXBROOK_SOURCE_DIR "/images/artwork/") + file);
    // A missing file gives a null image. Two null images compare equal, so a test that compares
    // with this result should also know that the picture was read.
    if (!png.open(QIODevice::ReadOnly))
        return {};
    return QImage::fromData(png.readAll(), "PNG");
}

// The picture format plugins loaded into this process, by their file's path.
QStringList loadedImagePlugins()
{
    QStringList paths;
#if defined(Q_OS_WIN)
    // EnumProcessModules sets bytes to the size needed for all modules, which can be more than the
    // array holds. With 1100 modules the count would be 1100, so the loop below also stops at
    // 1024, the last handle that was really written.
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes)) {
        for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 1024; ++i) {
            wchar_t name[MAX_PATH];
            const DWORD length = GetModuleFileNameW(modules[i], name, MAX_PATH);
            // The separators become forward slashes so that the one filter at the end fits both
            // platforms.
            paths.append(QDir::fromNativeSeparators(QString::fromWCharArray(name, int(length))));
        }
    }
#else
    // A line of this file names its mapped file last, if it has one, so the path runs from the
    // first slash to the end of the line. Mappings without a file have no slash and are skipped.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly))
        for (const QByteArray &line : maps.readAll().split('\n'))
            if (const qsizetype slash = line.indexOf('/'); slash >= 0)
                paths.append(QString::fromLocal8Bit(line.mid(slash)));
#endif
    // One library is usually mapped in several pieces, each with its own line and the same path.
    paths.removeDuplicates();
    return paths.filter(QStringLiteral("/imageformats/"), Qt::CaseInsensitive);
}

// The window's picture made from `record`.
const QPixmap &shownPicture(const Form1 &form, const EmbeddedImage *record)
{
    // Records are told apart by address, not by content, so a copy of a record would not be
    // recognised. Any record other than the first two gives the Find picture. The reference points
    // into form and is good only as long as form lives.
    if (record == &windowIconRecord)
        return form.windowIconPixmap;
    return record == &openIconRecord ? form.openIconPixmap : form.findIconPixmap;
}

// QImage's comparison treats images of different formats as unequal even when their pixels look
// the same. Bringing both sides to one format leaves only the colour and alpha values to compare.
QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Collects the distinct alpha values, not how often they occur: a picture with hard edges gives
// {0, 255}, and a null image gives an empty set.
QSet<int> alphaValues(const QImage &source)
{
    const QImage image = argb(source);
    QSet<int> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            values.insert(qAlpha(image.pixel(x, y)));
    return values;
}

// Only pixels with alpha 255 count, since the colour of a clear pixel is never seen. The values
// therefore compare directly with those made by qRgb, which sets alpha to 255.
QSet<QRgb> opaqueColours(const QImage &source)
{
    const QImage image = argb(source);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
    return colours;
}

// True when every opaque pixel of picture appears unchanged somewhere in shot.
bool showsPicture(const QImage &shotSource, const QImage &pictureSource)
{
    const QImage shot = argb(shotSource);
    const QImage picture = argb(pictureSource);
    // Tries each position where the picture lies wholly inside the shot: 22 rows in a shot of 30
    // give tops 0 to 8. A picture larger than the shot is never found, and one without opaque
    // pixels matches at the first position.
    for (int top = 0; top + picture.height() <= shot.height(); ++top) {
        for (int left = 0; left + picture.width() <= shot.width(); ++left) {
            bool all = true;
            // The flag stands in both loop conditions, so a position is given up at its first
            // wrong pixel. Pixels that are not fully opaque are skipped because the background
            // shows through them.
            for (int y = 0; all && y < picture.height(); ++y)
                for (int x = 0; all && x < picture.width(); ++x)
                    if (qAlpha(picture.pixel(x, y)) == 255)
                        all = shot.pixel(left + x, top + y) == picture.pixel(x, y);
            if (all)
                return true;
        }
    }
    return false;
}

// Gives the length in the byte order of the prefix that qCompress writes and qUncompress reads: 16
// becomes 00 00 00 10.
QByteArray bigEndianLength(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(length, bytes.data());
    return bytes;
}

// A zlib stream of payload behind a length prefix that may disagree with it.
QByteArray blockWithPrefix(const QByteArray &payload, quint32 prefix)
{
    // qCompress puts its own four length bytes first; mid(4) drops them and leaves the bare
    // stream. With a payload of 12 bytes and a prefix of 16, the block promises 16 bytes but holds
    // 12.
    return bigEndianLength(prefix) + qCompress(payload).mid(4);
}

// Four pixels, each stored blue, green, red, alpha.
const QByteArray twoByTwoPixels("\x10\x20\x30\x40"
                                "\x11\x21\x31\xff"
                                "\x12\x22\x32\x00"
                                "\x13\x23\x33\x80",
    16);

// The record only points at block, colours and name and copies none of them, so all three must
// outlive it. An empty colour list becomes a null table with a count of 0.
EmbeddedImage recordFor(const QByteArray &block, int width, int height, int depth, bool hasAlpha,
    const QList<QRgb> &colours, const char *name = "crafted")
{
    return {width, height, depth, reinterpret_cast<const uchar *>(block.constData()),
        qint32(block.size()), qint32(colours.size()),
        colours.isEmpty() ? nullptr : colours.constData(), hasAlpha, name};
}

} // namespace

// Qt Test runs the slots in the order they are declared, fills a test's rows from the slot of the
// same name ending in _data, and calls cleanup after each test function or row. The registered
// collection and the loaded plugins belong to the whole process, so what one test does to them is
// seen by the next.
class TestImages : public QObject
{
    Q_OBJECT

private slots:
    // First: no other test has read a picture yet.
    void windowPicturesNeedNoImagePlugin();
    void registeredBeforeMain();
    void findPictureThroughDefaultFactory();
    void monogramThroughDefaultFactory();
    void namesThatFindNothing_data();
    void namesThatFindNothing();
    void firstRequestInflatesLaterOnesReuse();
    void registrationAndRemoval();
    void decodeCraftedRecord_data();
    void decodeCraftedRecord();
    void searchCraftedTable();
    void richTextShowsCollectionPicture();
    void richTextStillLoadsOtherPictures();
    void windowPictures();
    void windowPicturesAreTheArtwork_data();
    void windowPicturesAreTheArtwork();
    void namedTableIsTheArtwork();

    void cleanup();
};

// Runs after passing tests too. Registering again then changes nothing, as registrationAndRemoval
// checks: the same factory stays in place, listed once.
void TestImages::cleanup()
{
    // A failed registration test must not leave later tests without the collection.
    registerImageCollection();
}

void TestImages::windowPicturesNeedNoImagePlugin()
{
    // The toolkit's own widgets may read pictures through the plugins (the menu bar's
    // extension button does), but the window's pictures are made without them.
    for (const EmbeddedImage *record : {&windowIconRecord, &openIconRecord, &findIconRecord})
        QVERIFY(!QPixmap::fromImage(decodeEmbeddedImage(*record)).isNull());
    // Must come before the call to artwork below, because a plugin that a decoder has loaded would
    // still be listed afterwards.
    QCOMPARE(loadedImagePlugins(), QStringList());

    // What is watched for: a picture read through the toolkit's decoders loads them.
    QVERIFY(!artwork(QStringLiteral("findicon.png")).isNull());
    // Shows that the empty list above means that no plugin was loaded, and not that
    // loadedImagePlugins cannot see them.
    QVERIFY2(!loadedImagePlugins().isEmpty(), "no picture format plugin to watch for");
}

void TestImages::registeredBeforeMain()
{
    // A static object registered the collection; nothing in this test has done so yet.
    QVERIFY(imageCollectionFactory);
    // Counting, rather than asking whether the list contains it, also catches a factory that was
    // registered twice.
    QCOMPARE(MimeSourceFactory::factories().count(imageCollectionFactory), 1);
    // Rich text without a resource provider of its own asks this function for its pictures, so it
    // must be set for collection names to work in a label.
    QVERIFY(QTextDocument::defaultResourceProvider());
}

void TestImages::findPictureThroughDefaultFactory()
{
    const QImage image = lookUp(QStringLiteral("searchfind"));
    QCOMPARE(image.size(), QSize(22, 22));
    QCOMPARE(image.depth(), 32);
    QVERIFY(image.hasAlphaChannel());
    // Both sides go through argb because the PNG decoder may pick another format for the same
    // pixels.
    QCOMPARE(argb(image), argb(artwork(QStringLiteral("findicon.png"))));
}

void TestImages::monogramThroughDefaultFactory()
{
    const QImage image = argb(lookUp(QStringLiteral("icon.png")));
    QCOMPARE(image.size(), QSize(128, 128));
    QCOMPARE(image.depth(), 32);
    QVERIFY(image.hasAlphaChannel());

    // The monogram fills rows 1 to 104 edge to edge, with soft edges; the rest is empty.
    int firstRow = -1;
    // Overwritten by each pixel that is not clear. As rows are visited from top to bottom, it ends
    // as the lowest row with any ink, while firstRow is set only once.
    int lastRow = -1;
    bool leftEdge = false;
    bool rightEdge = false;
    bool partial = false;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (alpha == 0)
                continue;
            if (firstRow < 0)
                firstRow = y;
            lastRow = y;
            leftEdge = leftEdge || x == 0;
            rightEdge = rightEdge || x == 127;
            partial = partial || alpha < 255;
        }
    }
    QCOMPARE(firstRow, 1);
    QCOMPARE(lastRow, 104);
    QVERIFY(leftEdge && rightEdge);
    QVERIFY(partial);
}

// Each row is a near miss of a stored name or no name at all. Together they require an exact
// match: capitals, extension and blanks all count.
void TestImages::namesThatFindNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("other capitals") << QStringLiteral("SearchFind");
    QTest::newRow("capital extension") << QStringLiteral("icon.PNG");
    QTest::newRow("without extension") << QStringLiteral("icon");
    QTest::newRow("leading blank") << QStringLiteral(" searchfind");
    QTest::newRow("leading blank, icon") << QStringLiteral(" icon.png");
    QTest::newRow("trailing blank") << QStringLiteral("searchfind ");
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("null") << QString();
}

// Checks the same miss at three levels: the default factory, the collection's factory and the
// plain search of the table. The last check names the base class to bypass the override, and so
// sees only what has been stored.
void TestImages::namesThatFindNothing()
{
    QFETCH(QString, name);
    QVERIFY(!MimeSourceFactory::defaultFactory()->data(name));
    QVERIFY(!imageCollectionFactory->data(name));
    QVERIFY(findEmbeddedImage(name).isNull());
    // Nothing is cached for a miss.
    QVERIFY(!imageCollectionFactory->MimeSourceFactory::data(name));
}

void TestImages::firstRequestInflatesLaterOnesReuse()
{
    // A factory of its own starts with nothing stored, whatever earlier tests have asked of the
    // registered one.
    const MimeSourceFactory_lanternfold factory;
    const QString name = QStringLiteral("icon.png");
    QVERIFY(!factory.MimeSourceFactory::data(name));

    const QMimeData *first = factory.data(name);
    QVERIFY(first);
    // The first request has stored its result in the base class, so the base lookup that found
    // nothing before now gives the same object.
    QCOMPARE(factory.MimeSourceFactory::data(name), first);
    const QMimeData *second = factory.data(name);
    QCOMPARE(second, first);
    // A second inflation would have made a new image.
    QCOMPARE(imageOf(second).cacheKey(), imageOf(first).cacheKey());
}

void TestImages::registrationAndRemoval()
{
    MimeSourceFactory_lanternfold *const registered = imageCollectionFactory;
    QVERIFY(registered);

    registerImageCollection();
    QCOMPARE(imageCollectionFactory, registered);
    QCOMPARE(MimeSourceFactory::factories().count(registered), 1);

    unregisterImageCollection();
    QVERIFY(!imageCollectionFactory);
    // After the removal the old pointer serves only as a value to search for and is not
    // dereferenced.
    QVERIFY(!MimeSourceFactory::factories().contains(registered));
    QVERIFY(!MimeSourceFactory::defaultFactory()->data(QStringLiteral("searchfind")));
    QVERIFY(!MimeSourceFactory::defaultFactory()->data(QStringLiteral("icon.png")));

    // A second removal must do nothing. The empty list also shows that the collection was the only
    // factory registered.
    unregisterImageCollection();
    QVERIFY(!imageCollectionFactory);
    QVERIFY(MimeSourceFactory::factories().isEmpty());

    // Registration must work again after a removal. The new pointer is not compared with the old
    // one, since a new object may be given the same address.
    registerImageCollection();
    QVERIFY(imageCollectionFactory);
    QCOMPARE(MimeSourceFactory::factories().count(imageCollectionFactory), 1);
    QCOMPARE(lookUp(QStringLiteral("searchfind")).size(), QSize(22, 22));
}

// Each row describes a picture two rows high, with the height supplied by decodeCraftedRecord. The
// rows that expect nothing each spoil one thing, so a failure points at the check concerned.
void TestImages::decodeCraftedRecord_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("hasAlpha");
    QTest::addColumn<QList<QRgb>>("colours");
    QTest::addColumn<bool>("inflateWarns");
    // Pixels of the 2 x 2 result, row by row; empty for a null image.
    QTest::addColumn<QList<QRgb>>("expected");

    // The stored order is blue, green, red, alpha, so the bytes 10 20 30 40 are read as red 30,
    // green 20, blue 10, alpha 40.
    const QList<QRgb> stored = {qRgba(0x30, 0x20, 0x10, 0x40), qRgba(0x31, 0x21, 0x11, 0xff),
        qRgba(0x32, 0x22, 0x12, 0x00), qRgba(0x33, 0x23, 0x13, 0x80)};
    // The same pixels with the alpha byte ignored: each one counts as fully opaque, even the
    // third, whose stored alpha is 0.
    const QList<QRgb> opaque = {qRgb(0x30, 0x20, 0x10), qRgb(0x31, 0x21, 0x11),
        qRgb(0x32, 0x22, 0x12), qRgb(0x33, 0x23, 0x13)};
    const QList<QRgb> none;
    // The prefix here is 16, which is 2 x 2 pixels of 4 bytes, so stream, prefix and picture
    // agree.
    const QByteArray exact = qCompress(twoByTwoPixels);

    QTest::newRow("exact, with alpha") << exact << 2 << 32 << true << none << false << stored;
    QTest::newRow("exact, alpha ignored") << exact << 2 << 32 << false << none << false << opaque;
    // The prefix fits the picture but only 12 bytes come out, so checking the prefix alone would
    // not be enough.
    QTest::newRow("inflates short")
        << blockWithPrefix(twoByTwoPixels.left(12), 16) << 2 << 32 << true << none << false << none;
    // The opposite case: 20 bytes come out behind a prefix of 16.
    QTest::newRow("inflates long") << blockWithPrefix(twoByTwoPixels + QByteArray(4, 'x'), 16) << 2
                                   << 32 << true << none << false << none;
    // Prefix and stream agree on 20 bytes here, but the picture needs 16.
    QTest::newRow("prefix disagrees with the picture")
        << qCompress(twoByTwoPixels + QByteArray(4, 'x')) << 2 << 32 << true << none << false
        << none;
    QTest::newRow("not a zlib stream") << bigEndianLength(16) + QByteArray("not compressed at all")
                                       << 2 << 32 << true << none << true << none;
    // A zlib stream ends with a checksum of four bytes, so losing six bytes also takes the last
    // two bytes of the compressed data.
    QTest::newRow("stream cut short")
        << exact.left(exact.size() - 6) << 2 << 32 << true << none << true << none;
    // Three bytes cannot even hold the four-byte length.
    QTest::newRow("shorter than its prefix")
        << QByteArray("\0\0\0", 3) << 2 << 32 << true << none << false << none;
    // In this row and the next the block is the good one; only a field of the record is changed.
    QTest::newRow("zero width") << exact << 0 << 32 << true << none << false << none;
    QTest::newRow("unknown depth") << exact << 2 << 24 << true << none << false << none;

    // 8-bit rows are padded to four bytes.
    const QByteArray indexed("\x01\x00\x00\x00\x00\x01\x00\x00", 8);
    const QList<QRgb> table = {qRgb(255, 0, 0), qRgb(0, 0, 255)};
    // Each row is two indexes and two bytes of padding. Indexes 1 0 and then 0 1 give blue, red,
    // red, blue. Reading without the padding would take the second row from the wrong place.
    QTest::newRow("indexed with its table")
        << qCompress(indexed) << 2 << 8 << false << table << false
        << QList<QRgb> {table[1], table[0], table[0], table[1]};
    QTest::newRow("indexed without a table")
        << qCompress(indexed) << 2 << 8 << false << none << false << none;
}

void TestImages::decodeCraftedRecord()
{
    QFETCH(QByteArray, block);
    QFETCH(int, width);
    QFETCH(int, depth);
    QFETCH(bool, hasAlpha);
    QFETCH(QList<QRgb>, colours);
    QFETCH(bool, inflateWarns);
    QFETCH(QList<QRgb>, expected);

    // Has to be set up before the decoding that causes the message. It also fails the test if no
    // such warning arrives.
    if (inflateWarns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^qUncompress")));
    // The fetched block and colours are locals of this function, so they stay alive while the
    // record points at them.
    const QImage image = decodeEmbeddedImage(recordFor(block, width, 2, depth, hasAlpha, colours));
    if (expected.isEmpty()) {
        QVERIFY(image.isNull());
        return;
    }
    QCOMPARE(image.size(), QSize(2, 2));
    QCOMPARE(image.hasAlphaChannel(), hasAlpha);
    QList<QRgb> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            pixels.append(image.pixel(x, y));
    // For an indexed image, pixel() gives the colour from the table and not the index, so one
    // comparison serves both depths.
    QCOMPARE(pixels, expected);
}

void TestImages::searchCraftedTable()
{
    // One pixel in the stored order: blue 0, green 0, red 255, alpha 255. The next line swaps blue
    // and red, so the colour found tells which record was used.
    const QByteArray red = qCompress(QByteArray("\x00\x00\xff\xff", 4));
    const QByteArray blue = qCompress(QByteArray("\xff\x00\x00\xff", 4));
    const auto one = [](const QByteArray &block, const char *name) {
        return recordFor(block, 1, 1, 32, true, {}, name);
    };
    const EmbeddedImage end {0, 0, 0, nullptr, 0, 0, nullptr, false, nullptr};

    // The first record with the name wins; a UTF-8 name is compared as text.
    const EmbeddedImage table[] = {one(red, "gr\xc3\xbcn"), one(blue, "gr\xc3\xbcn"), end};
    QCOMPARE(findEmbeddedImage(QStringLiteral("gr\u00fcn"), table).pixel(0, 0), qRgb(255, 0, 0));
    // The search minds capitals outside ASCII as well.
    QVERIFY(findEmbeddedImage(QStringLiteral("GR\u00dcN"), table).isNull());

    // The end record is tested before its name, even when it is the first record.
    EmbeddedImage namedEnd = end;
    // With a name that matches, the end record must still stop the search, so the red record
    // behind it is not reached.
    namedEnd.name = "gr\xc3\xbcn";
    const EmbeddedImage endFirst[] = {namedEnd, one(red, "gr\xc3\xbcn"), end};
    QVERIFY(findEmbeddedImage(QStringLiteral("gr\u00fcn"), endFirst).isNull());

    // A record without a name matches nothing, not even the null name.
    const EmbeddedImage nameless[] = {one(red, nullptr), end};
    QVERIFY(findEmbeddedImage(QString(), nameless).isNull());
}

void TestImages::richTextShowsCollectionPicture()
{
    QLabel label;
    label.setTextFormat(Qt::RichText);
    label.setText(QStringLiteral("<img src=\"searchfind\">"));
    label.adjustSize();
    QVERIFY(label.width() >= 22 && label.height() >= 22);
    // The picture may lie anywhere in the label, but each opaque pixel must keep its exact colour,
    // so a scaled or blended drawing would not pass.
    QVERIFY(showsPicture(label.grab().toImage(), artwork(QStringLiteral("findicon.png"))));
}

void TestImages::richTextStillLoadsOtherPictures()
{
    // The default factory only adds names; a picture in a file still shows.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QImage square(12, 12, QImage::Format_ARGB32);
    // Every pixel is opaque, so showsPicture compares the whole square.
    square.fill(qRgb(20, 200, 40));
    const QString path = folder.filePath(QStringLiteral("square.png"));
    QVERIFY(square.save(path, "PNG"));

    QLabel label;
    label.setTextFormat(Qt::RichText);
    label.setText(QStringLiteral("<img src=\"%1\">").arg(path));
    label.adjustSize();
    QVERIFY(showsPicture(label.grab().toImage(), square));
}

void TestImages::windowPictures()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString previous = QDir::currentPath();
    // Form1 is built while the current folder is a new, empty one, so no picture can come from a
    // file there. The previous folder is restored straight afterwards, for the later tests.
    QDir::setCurrent(folder.path());
    const Form1 form;
    QDir::setCurrent(previous);

    const QImage window = argb(form.windowIconPixmap.toImage());
    QCOMPARE(window.size(), QSize(245, 247));
    // Clear outside the badge, solid inside it, and a soft rim in between.
    QCOMPARE(qAlpha(window.pixel(0, 0)), 0);
    // The last column and row of a picture of 245 x 247. The next check takes the middle, 244 / 2
    // and 246 / 2.
    QCOMPARE(qAlpha(window.pixel(244, 246)), 0);
    QCOMPARE(qAlpha(window.pixel(122, 123)), 255);
    // Counts distinct alpha levels between clear and solid, not pixels. At least eight levels mean
    // a graded rim rather than a hard edge.
    int partial = 0;
    for (const int alpha : alphaValues(window))
        partial += (alpha > 0 && alpha < 255) ? 1 : 0;
    QVERIFY2(partial >= 8, qPrintable(QString::number(partial)));
    QVERIFY(!form.windowIcon().isNull());

    QCOMPARE(form.openIconPixmap.size(), QSize(22, 22));
    QCOMPARE(form.findIconPixmap.size(), QSize(22, 22));
    QCOMPARE(alphaValues(form.openIconPixmap.toImage()), (QSet<int> {0, 255}));
    QCOMPARE(alphaValues(form.findIconPixmap.toImage()), (QSet<int> {0, 255}));
    // The sets must be equal, so an extra colour fails as surely as a missing one.
    QCOMPARE(opaqueColours(form.openIconPixmap.toImage()),
        (QSet<QRgb> {qRgb(0, 0, 0), qRgb(255, 255, 0), qRgb(255, 255, 255), qRgb(132, 130, 0)}));
    QVERIFY(!action(form, "fileOpenAction")->icon().isNull());
    QVERIFY(!action(form, "editFindAction")->icon().isNull());

    // The collection's "searchfind" is the window's Find picture, pixel for pixel.
    QCOMPARE(argb(lookUp(QStringLiteral("searchfind"))), argb(form.findIconPixmap.toImage()));
}

void TestImages::windowPicturesAreTheArtwork_data()
{
    QTest::addColumn<QString>("file");
    // The column holds the address of the record itself, because shownPicture recognises a record
    // by its address.
    QTest::addColumn<const EmbeddedImage *>("record");
    QTest::newRow("window icon") << QStringLiteral("windowicon.png") << &windowIconRecord;
    QTest::newRow("Open") << QStringLiteral("openicon.png") << &openIconRecord;
    QTest::newRow("Find") << QStringLiteral("findicon.png") << &findIconRecord;
}

void TestImages::windowPicturesAreTheArtwork()
{
    QFETCH(QString, file);
    QFETCH(const EmbeddedImage *, record);
    const QImage committed = artwork(file);
    // Without this check, a file that could not be read and a record that could not be decoded
    // would compare as equal null images.
    QVERIFY2(!committed.isNull(), qPrintable(file));
    // The very image the PNG decoder gives, in its format: pixel for pixel, alpha included.
    const QImage stored = decodeEmbeddedImage(*record);
    QCOMPARE(stored.format(), committed.format());
    QCOMPARE(stored, committed);
    // The window's own records carry no name; a search for a name cannot match such a record.
    QVERIFY(!record->name);

    // And so the window's, as shown.
    const QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const Form1 form;
    QDir::setCurrent(previous);
    // A pixmap may keep its pixels in another format than the image it was made from, so the
    // committed picture takes the same way through a pixmap before the two are compared.
    QCOMPARE(shownPicture(form, record).toImage(), QPixmap::fromImage(committed).toImage());
}

void TestImages::namedTableIsTheArtwork()
{
    // The table: two records in order, then the all-zero end record.
    QCOMPARE(QString::fromUtf8(embeddedImages[0].name), QStringLiteral("searchfind"));
    QCOMPARE(QString::fromUtf8(embeddedImages[1].name), QStringLiteral("icon.png"));
    const EmbeddedImage &end = embeddedImages[2];
    QVERIFY(!end.pixelData && !end.name && !end.colorTable && !end.hasAlpha);
    // The combined value is 0 only if each of the five numbers is 0.
    QCOMPARE(end.width | end.height | end.depth | end.compressedSize | end.colorCount, 0);
    for (int i = 0; i < 2; ++i) {
        const EmbeddedImage &record = embeddedImages[i];
        QCOMPARE(record.depth, 32);
        QVERIFY(record.hasAlpha);
        // The length prefix must equal the size of the pixels at four bytes each: 22 x 22 gives
        // 1936 and 128 x 128 gives 65536.
        QCOMPARE(
            qFromBigEndian<quint32>(record.pixelData), quint32(record.width * record.height * 4));
        // Right behind the four length bytes stands the two-byte header of a zlib stream, 78 9C.
        QCOMPARE(record.pixelData[4], uchar(0x78));
        QCOMPARE(record.pixelData[5], uchar(0x9C));
    }
    // "searchfind" is the Find picture, stored once.
    QCOMPARE(embeddedImages[0].pixelData, findIconRecord.pixelData);

    QCOMPARE(argb(lookUp(QStringLiteral("icon.png"))), argb(artwork(QStringLiteral("icon.png"))));
}

// Creates the application object before the tests run, which the pixmaps, the labels and Form1
// need.
QTEST_MAIN(TestImages)
#include "tst_images.moc"
