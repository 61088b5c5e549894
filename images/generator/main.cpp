// SPDX-License-Identifier: MIT
// Draws the program's artwork and writes the files that the build embeds and installs:
//   oxbrook-draw-artwork <artwork folder> <packaging folder>
// The output is committed, so a normal build never runs this.
#include "artwork.h"
#include "icowriter.h"
#include "pngwriter.h"

#include <QDir>
#include <QImage>
#include <QSaveFile>

#include <cstdio>

namespace {

// Draws the pictures, encodes them and saves them into the two folders named on the command line.
// main passes each drawing through encodePng or encodeIco and hands the bytes to writeFile, which
// reports the outcome and returns it. QSaveFile replaces the target only on commit, so a failed
// write leaves an existing file as it was.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s: %lld bytes\n", qPrintable(path), static_cast<long long>(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <artwork folder> <packaging folder>\n", argv[0]);
        return 2;
    }
    const QDir artwork(QString::fromLocal8Bit(argv[1]));
    const QDir packaging(QString::fromLocal8Bit(argv[2]));
    // This creates the packaging folder along with its subfolder, and succeeds if they exist. The
    // artwork folder is not created, so it has to be there already.
    if (!QDir().mkpath(packaging.filePath(QStringLiteral("icons")))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(packaging.filePath("icons")));
        return 1;
    }

    bool ok = writeFile(
        artwork.filePath(QStringLiteral("windowicon.png")), encodePng(drawBadge(245, 247)));
    // The write stands left of the && so that it still runs after an earlier failure, while ok
    // remains false.
    ok = writeFile(artwork.filePath(QStringLiteral("openicon.png")), encodePng(drawOpenIcon()))
        && ok;
    ok = writeFile(artwork.filePath(QStringLiteral("findicon.png")), encodePng(drawFindIcon()))
        && ok;
    ok = writeFile(artwork.filePath(QStringLiteral("icon.png")), encodePng(drawMonogramIcon()))
        && ok;

    for (const int size : {16, 32, 48, 128, 256}) {
        const QString name = QStringLiteral("icons/oxbrook-%1.png").arg(size);
        ok = writeFile(packaging.filePath(name), encodePng(drawBadge(size, size))) && ok;
    }

    // Each picture is drawn at its own size, not scaled down, and encodeIco keeps the order in
    // which they are added here.
    QList<IconEntry> icon;
    for (const int size : {48, 32, 16})
        icon.append({drawBadge(size, size), 4});
    for (const int size : {256, 48, 32, 16})
        icon.append({drawBadge(size, size), 8});
    for (const int size : {256, 48, 32, 16})
        icon.append({drawBadge(size, size), 32});
    ok = writeFile(packaging.filePath(QStringLiteral("oxbrook.ico")), encodeIco(icon)) && ok;

    return ok ? 0 : 1;
}
