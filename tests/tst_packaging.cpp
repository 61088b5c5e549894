// SPDX-License-Identifier: MIT
// The files that carry the program's pictures outside it: the committed PNG artwork, the
// Windows icon file, and what `cmake --install` puts on a Linux desktop; and the README's
// commands that build it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks the artwork and the icon file byte by byte, then starts CMake to install the built
// program and to configure the README's release build. The byte readers feed both the PNG parser
// and the icon test, while the README helpers turn its shell blocks into word lists that a test
// can compare and run. Tests share no state beyond this path, so each can run alone. The install
// test copies from the binary folder without building, so the program has to be built first.
const QString sourceDir = QStringLiteral(OXBROOK_SOURCE_DIR);

// A file that cannot be opened gives the same empty array as an empty one, so callers notice it at
// their first check of the contents.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads past the end give zeros, so a short file fails a comparison instead of crashing.
quint8 byteAt(const QByteArray &bytes, qsizetype at)
{
    return at >= 0 && at < bytes.size() ? quint8(bytes[at]) : 0;
}

// Starts at the last byte, the most significant, so each shift moves it further up: the bytes 00
// 01 give 256.
quint32 littleEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | byteAt(bytes, at + i);
    return value;
}

quint16 little16(const QByteArray &bytes, qsizetype at)
{
    return quint16(littleEndian(bytes, at, 2));
}

quint32 little32(const QByteArray &bytes, qsizetype at)
{
    return littleEndian(bytes, at, 4);
}

// PNG stores its numbers with the most significant byte first: 00 00 00 F5 is 245.
quint32 big32(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | byteAt(bytes, at + i);
    return value;
}

// The -1 defaults equal no byte value, so a file without a usable IHDR chunk fails the later
// comparisons instead of passing by chance.
struct PngHeader
{
    QByteArrayList chunks;
    quint32 width = 0;
    quint32 height = 0;
    int bitDepth = -1;
    int colourType = -1;
    int interlace = -1;
    // True only when the chunks end exactly where the file does; a wrong signature, a cut-off
    // chunk or trailing bytes leave it false.
    bool wellFormed = false;
};

PngHeader parsePng(const QByteArray &bytes)
{
    PngHeader header;
    if (!bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return header;
    qsizetype at = 8;
    // A chunk takes 12 bytes besides its data: 4 of length, 4 of type and 4 of checksum. An empty
    // one such as IEND is exactly that long.
    while (at + 12 <= bytes.size()) {
        const quint32 length = big32(bytes, at);
        // Compares with the bytes that remain, which the loop condition keeps from being negative,
        // rather than adding a length read from the file to the position.
        if (length > quint32(bytes.size() - at - 12))
            return header;
        const QByteArray type = bytes.mid(at + 4, 4);
        // The data starts 8 bytes into the chunk: width at 8, height at 12, then single bytes for
        // depth at 16 and colour type at 17. Compression and filter, at 18 and 19, are passed over
        // before interlace at 20.
        if (type == "IHDR" && length == 13) {
            header.width = big32(bytes, at + 8);
            header.height = big32(bytes, at + 12);
            header.bitDepth = byteAt(bytes, at + 16);
            header.colourType = byteAt(bytes, at + 17);
            header.interlace = byteAt(bytes, at + 20);
        }
        header.chunks.append(type);
        // The checksum is stepped over, not compared.
        at += 12 + qsizetype(length);
    }
    // One to eleven leftover bytes end the loop too, but with the position short of the size.
    header.wellFormed = at == bytes.size();
    return header;
}

// Returns what the program printed, or the reason it could not be run. An exit code of -1 stands
// for a failed start, a timeout or a crash, so callers need only compare with 0.
QString run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits up to two minutes; the result is also false when the program could not be started.
    if (!process.waitForFinished(120000)) {
        *exitCode = -1;
        return process.errorString();
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // With the channels merged this includes standard error, so a caller can show or search the
    // messages wherever they were printed.
    return QString::fromLocal8Bit(process.readAll());
}

// The shell commands of the README's ```sh blocks, in order, each split at "&&".
QList<QStringList> readmeCommands()
{
    const QString readme
        = QString::fromUtf8(readAll(QDir(sourceDir).filePath(QStringLiteral("README.md"))));
    // The lazy group stops at the nearest closing fence; a greedy one would run on to the last
    // fence and join separate blocks into one. The dot has to match line ends because a block
    // spans lines.
    const QRegularExpression block(
        QStringLiteral("```sh\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
    QList<QStringList> commands;
    for (const QRegularExpressionMatch &match : block.globalMatch(readme)) {
        QStringList steps;
        // Trimming removes the line breaks around "&&", without which the search for a step by its
        // first words would miss it.
        for (const QString &step : match.captured(1).split(QStringLiteral("&&")))
            steps.append(step.trimmed());
        commands.append(steps);
    }
    return commands;
}

// The first step of `steps` that starts with `start`, split into words.
QStringList stepStartingWith(const QStringList &steps, const QString &start)
{
    // Splitting honours quotes, so a quoted argument with spaces stays one word. With no such step
    // the list is empty, which the callers' checks for "-B" reject.
    for (const QString &step : steps) {
        if (step.startsWith(start))
            return QProcess::splitCommand(step);
    }
    return {};
}

} // namespace

class TestPackaging : public QObject
{
    Q_OBJECT

private slots:
    void pngFiles_data();
    void pngFiles();
    void iconFile();
    void installedDesktopFiles();
    void readmeRunCommandBuildsTheProgramAlone();
};

void TestPackaging::pngFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("window icon") << QStringLiteral("images/artwork/windowicon.png") << 245 << 247;
    QTest::newRow("Open icon") << QStringLiteral("images/artwork/openicon.png") << 22 << 22;
    QTest::newRow("Find icon") << QStringLiteral("images/artwork/findicon.png") << 22 << 22;
    QTest::newRow("monogram") << QStringLiteral("images/artwork/icon.png") << 128 << 128;
    // These sizes are the ones the install test looks for under hicolor, so a new size belongs in
    // both lists.
    for (const int size : {16, 32, 48, 128, 256})
        QTest::addRow("hicolor %d", size)
            << QStringLiteral("packaging/icons/oxbrook-%1.png").arg(size) << size << size;
}

void TestPackaging::pngFiles()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(int, height);

    const QByteArray bytes = readAll(sourceDir + QLatin1Char('/') + path);
    const PngHeader header = parsePng(bytes);
    // Comes first because the parser stops at the first bad chunk, leaving a list that may be
    // short or empty.
    QVERIFY(header.wellFormed);
    // Only the header, the image data and the end: no gamma, text or resolution chunks.
    QVERIFY(header.chunks.size() >= 3);
    QCOMPARE(header.chunks.first(), QByteArray("IHDR"));
    QCOMPARE(header.chunks.last(), QByteArray("IEND"));
    for (qsizetype i = 1; i + 1 < header.chunks.size(); ++i)
        QCOMPARE(header.chunks[i], QByteArray("IDAT"));
    QCOMPARE(header.width, quint32(width));
    QCOMPARE(header.height, quint32(height));
    QCOMPARE(header.bitDepth, 8);
    // Colour type 6 is red, green, blue and alpha, here with 8 bits each.
    QCOMPARE(header.colourType, 6);
    QCOMPARE(header.interlace, 0);

    // Decodes the pixel data, which the parser only steps over. A failed decode gives a null
    // image, whose size matches no row.
    const QImage image = QImage::fromData(bytes, "PNG");
    QCOMPARE(image.size(), QSize(width, height));
    QVERIFY(image.hasAlphaChannel());
}

void TestPackaging::iconFile()
{
    const QByteArray ico = readAll(sourceDir + QStringLiteral("/packaging/oxbrook.ico"));
    QVERIFY(ico.size() > 6);
    QCOMPARE(little16(ico, 0), quint16(0));
    QCOMPARE(little16(ico, 2), quint16(1));
    QCOMPARE(little16(ico, 4), quint16(11));

    // In the order of the file's directory. A change in the number of images also has to reach the
    // count above, the first offset and the loop below.
    const QList<std::pair<int, int>> expected = {{48, 4}, {32, 4}, {16, 4}, {256, 8}, {48, 8},
        {32, 8}, {16, 8}, {256, 32}, {48, 32}, {32, 32}, {16, 32}};
    // The first image follows the 6-byte header and eleven 16-byte entries, at 182.
    quint32 nextOffset = 6 + 16 * 11;
    for (int i = 0; i < 11; ++i) {
        const qsizetype entry = 6 + 16 * i;
        // Plain names, not a structured binding: the lambda below captures them.
        const int size = expected[i].first;
        const int bits = expected[i].second;
        const QByteArray where
            = QByteArray::number(size) + " px, " + QByteArray::number(bits) + " bits";
        // The directory has one byte for each dimension, so 256 is stored as 0, which the mask
        // produces.
        QVERIFY2(byteAt(ico, entry) == (size & 0xFF), where);
        QVERIFY2(byteAt(ico, entry + 1) == (size & 0xFF), where);
        // The colour count is also a single byte: 16 for 4-bit images, 0 for 256 colours or more.
        QVERIFY2(byteAt(ico, entry + 2) == (bits == 4 ? 16 : 0), where);
        QVERIFY2(little16(ico, entry + 4) == 1, where);
        QVERIFY2(little16(ico, entry + 6) == bits, where);
        const quint32 length = little32(ico, entry + 8);
        const quint32 offset = little32(ico, entry + 12);
        // The images lie in directory order without gaps or overlaps; with the check after the
        // loop, they account for the whole file.
        QVERIFY2(offset == nextOffset, where);
        QVERIFY2(offset + length <= quint32(ico.size()), where);
        nextOffset = offset + length;

        // An uncompressed bitmap: header, palette, colour rows, then the 1-bit mask rows.
        QVERIFY2(little32(ico, offset) == 40, where);
        QVERIFY2(little32(ico, offset + 4) == quint32(size), where);
        // The bitmap's height counts the colour rows and the mask rows together, so a 48-pixel
        // image says 96.
        QVERIFY2(little32(ico, offset + 8) == quint32(2 * size), where);
        QVERIFY2(little16(ico, offset + 12) == 1, where);
        QVERIFY2(little16(ico, offset + 14) == bits, where);
        QVERIFY2(little32(ico, offset + 16) == 0, where);
        // Four bytes per palette entry: 64 bytes at 4 bits, 1024 at 8. The 32-bit case is kept
        // apart because it has no palette and shifting a 32-bit value by 32 is undefined.
        const quint32 palette = bits == 32 ? 0 : 4u << bits;
        // Rows are padded to whole 4-byte units: 48 pixels at 4 bits take 24 bytes, and their mask
        // row takes 8 rather than 6.
        const quint32 colourRow = (quint32(size) * bits + 31) / 32 * 4;
        const quint32 maskRow = (quint32(size) + 31) / 32 * 4;
        // For 16 pixels at 4 bits this is 40 + 64 + (8 + 4) * 16 = 296.
        QVERIFY2(length == 40 + palette + (colourRow + maskRow) * size, where);

        // The badge's corners are masked off and its centre is not.
        const quint32 mask = offset + 40 + palette + colourRow * size;
        // Rows are stored bottom up, so y = 0 is the last one. The leftmost pixel is the highest
        // bit of its byte: x = 10 is bit 0x20 of byte 1.
        const auto masked = [&](int x, int y) {
            const quint8 byte = byteAt(ico, (mask + maskRow * (size - 1 - y) + x / 8));
            return (byte & (0x80 >> (x % 8))) != 0;
        };
        QVERIFY2(masked(0, 0) && masked(size - 1, size - 1), where);
        QVERIFY2(!masked(size / 2, size / 2), where);
    }
    QCOMPARE(nextOffset, quint32(ico.size()));
}

void TestPackaging::installedDesktopFiles()
{
#ifdef Q_OS_WIN
    QSKIP("a Linux desktop's files; on Windows the icon is inside the program");
#endif
    // Installing under a temporary prefix leaves the system's own folders alone, and the folder is
    // removed when the test ends.
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    int exitCode = 0;
    const QString installLog = run(QStringLiteral(OXBROOK_CMAKE_COMMAND),
        {QStringLiteral("--install"), QStringLiteral(OXBROOK_BINARY_DIR),
            QStringLiteral("--prefix"), prefix.path()},
        &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(installLog));

    const QDir root(prefix.path());
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("bin/oxbrook"))).isExecutable());
    const QString desktop = root.filePath(QStringLiteral("share/applications/oxbrook.desktop"));
    const QString metainfo
        = root.filePath(QStringLiteral("share/metainfo/org.oxbrook.oxbrook.metainfo.xml"));
    QVERIFY(QFileInfo::exists(desktop));
    QVERIFY(QFileInfo::exists(metainfo));
    for (const int size : {16, 32, 48, 128, 256}) {
        // The single argument fills both places, as in 48x48. A missing or unreadable icon loads
        // as a null image and fails the size comparison.
        const QString icon
            = root.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/oxbrook.png").arg(size));
        QCOMPARE(QImage(icon).size(), QSize(size, size));
    }

    const QString desktopValidator = QStandardPaths::findExecutable("desktop-file-validate");
    const QString appstream = QStandardPaths::findExecutable("appstreamcli");
    // A missing validator fails the test rather than skipping it, so the checks below cannot be
    // dropped unnoticed.
    QVERIFY2(!desktopValidator.isEmpty() && !appstream.isEmpty(),
        "desktop-file-validate and appstreamcli are needed: scripts/install-deps --test");
    QString log = run(desktopValidator, {desktop}, &exitCode);
    // Any output counts as a failure, so a warning fails the test even when the exit code is 0.
    QVERIFY2(exitCode == 0 && log.trimmed().isEmpty(), qPrintable(log));
    // Pedantic hints leave the exit status at 0: only their absence makes the file clean.
    log = run(appstream,
        {QStringLiteral("validate"), QStringLiteral("--pedantic"), QStringLiteral("--no-net"),
            metainfo},
        &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(log));
    const QRegularExpression issue(
        QStringLiteral("^[EWIP]: "), QRegularExpression::MultilineOption);
    QVERIFY2(!log.contains(issue), qPrintable(log));
}

// The README's first command, which opens the window, configures a release build of the
// program alone in a folder of its own and builds only it; the second, every test.
void TestPackaging::readmeRunCommandBuildsTheProgramAlone()
{
#ifdef Q_OS_WIN
    QSKIP("the README's commands are for Debian");
#endif
    const QList<QStringList> commands = readmeCommands();
    QVERIFY(commands.size() >= 2);
    QStringList configure = stepStartingWith(commands[0], QStringLiteral("cmake -S"));
    const QStringList build = stepStartingWith(commands[0], QStringLiteral("cmake --build"));
    // A missing "-B" gives -1 + 1 = 0, and one at the very end gives the list's size; the next
    // check rejects both.
    const qsizetype folderAt = configure.indexOf(QStringLiteral("-B")) + 1;
    QVERIFY2(folderAt > 0 && folderAt < configure.size(), qPrintable(commands[0].join(" && ")));
    const QString folder = configure[folderAt];
    // Compares the four words after the program name, so the build step has to use the configured
    // folder and name this one target. Words after them are not compared.
    QCOMPARE(build.mid(1, 4),
        QStringList({QStringLiteral("--build"), folder, QStringLiteral("--target"),
            QStringLiteral("oxbrook")}));
    QVERIFY(commands[0].last().endsWith(folder + QStringLiteral("/oxbrook")));
    // A folder keeps its first options, so the test command must not share it.
    const QStringList testConfigure = stepStartingWith(commands[1], QStringLiteral("cmake -S"));
    QVERIFY(testConfigure.contains(QStringLiteral("-B")));
    QVERIFY(testConfigure[testConfigure.indexOf(QStringLiteral("-B")) + 1] != folder);
    QVERIFY(commands[1].last().startsWith(QStringLiteral("ctest")));

    // Configured as the README says, the folder holds the program and no test or benchmark.
    QTemporaryDir buildFolder(QDir::tempPath() + QStringLiteral("/readme-build-XXXXXX"));
    QVERIFY(buildFolder.isValid());
    // The folder is replaced before the program name is dropped, because folderAt counts that name
    // as word 0.
    configure[folderAt] = buildFolder.path();
    configure.removeFirst();
    QProcess cmake;
    // Relative paths in the README's command are meant from the source folder. The helper run()
    // sets no working directory, hence a process of its own here.
    cmake.setWorkingDirectory(sourceDir);
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(OXBROOK_CMAKE_COMMAND), configure);
    QVERIFY(cmake.waitForFinished(120000));
    QVERIFY2(cmake.exitCode() == 0, cmake.readAll().constData());
    const QString cache = QString::fromUtf8(readAll(buildFolder.filePath("CMakeCache.txt")));
    // The line breaks on both sides make this match the whole cache line, not a value that merely
    // begins with Release.
    QVERIFY(cache.contains(QStringLiteral("\nCMAKE_BUILD_TYPE:STRING=Release\n")));
    int exitCode = 0;
    // The help target lists what the folder can build without building it.
    const QString targets = run(QStringLiteral(OXBROOK_CMAKE_COMMAND),
        {QStringLiteral("--build"), buildFolder.path(), QStringLiteral("--target"),
            QStringLiteral("help")},
        &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(targets));
    QVERIFY2(
        targets.contains(QRegularExpression(QStringLiteral("\\boxbrook\\b"))), qPrintable(targets));
    QVERIFY2(!targets.contains(QStringLiteral("tst_")), qPrintable(targets));
    QVERIFY2(!targets.contains(QStringLiteral("oxbrook-bench")), qPrintable(targets));
}

// The class is declared in this source file, so the generated moc code has to be included after
// it.
QTEST_MAIN(TestPackaging)
#include "tst_packaging.moc"
