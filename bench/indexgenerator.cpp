// SPDX-License-Identifier: MIT
#include "indexgenerator.h"

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QRandomGenerator>

#include <vector>

namespace {

// Builds a synthetic index from small word lists and one seeded random generator. generateIndex()
// opens the file and hands it to one of two writers, which collect lines in a buffer and write it
// out in chunks of about 1 MiB. Both writers draw from the same generator passed by reference, so
// adding, removing or reordering a draw changes everything generated after it for a given seed.
QByteArray pick(QRandomGenerator &random, const std::vector<QByteArray> &words)
{
    return words[random.bounded(quint32(words.size()))];
}

QByteArray mixedCase(QRandomGenerator &random, QByteArray text)
{
    // Of ten equally likely values, 0 to 4 capitalise the first letter, 5 to 7 the whole text, and
    // 8 and 9 go on to the loop, where each character has an even chance of becoming a capital.
    const quint32 how = random.bounded(10);
    if (how < 5)
        return text.left(1).toUpper() + text.mid(1);
    if (how < 8)
        return text.toUpper();
    for (char &c : text) {
        if (random.bounded(2))
            c = char(QChar::toUpper(uint(uchar(c))));
    }
    return text;
}

// Paths as real indexes hold them: shared "models/" and "tex_" starts, images in runs of
// textures, some lines in other capitals, copies of earlier lines, comments, empty lines.
void writePaths(QFile &file, qint64 lineCount, QRandomGenerator &random)
{
    const std::vector<QByteArray> kinds {
        "vehicles", "props", "people", "tools", "bldg", "terrain", "interior", "foliage"};
    const std::vector<QByteArray> items {"car", "truck", "bike", "lamp", "bench", "crate", "door",
        "tree", "rock", "cart", "boat", "sign", "fence", "wall", "roof", "bush"};
    const std::vector<QByteArray> parts {"body", "glass", "wheel", "trim", "decal", "light", "seat",
        "dash", "metal", "wood", "paint", "dirt", "rust", "logo"};
    const std::vector<QByteArray> suffixes {"d", "n", "s", "specular", "a"};
    QByteArray out;
    std::vector<QByteArray> recent;
    // Pads to six digits, so 42 becomes "000042"; the bound of 1000000 on the draws keeps numbers
    // from growing wider.
    const auto number
        = [](quint32 value) { return QByteArray::number(value).rightJustified(6, '0'); };
    // The index advances only in the inner loop, once per line written, so a run cut short by
    // `lineCount` ends both loops at the exact count.
    for (qint64 i = 0; i < lineCount;) {
        const QByteArray kind = pick(random, kinds);
        const QByteArray item = pick(random, items);
        const QByteArray id = number(random.bounded(1000000));
        const int run = 1 + int(random.bounded(16));
        for (int r = 0; r < run && i < lineCount; ++r, ++i) {
            // Out of 1000: 0 to 4 give a comment, 5 to 7 an empty line, 8 to 27 a copy of an
            // earlier line, and the rest a new path. A roll for a copy also makes a new path while
            // `recent` is still empty.
            const quint32 roll = random.bounded(1000);
            if (roll < 5) {
                out += "// reviewed " + item + '_' + id + '\n';
            } else if (roll < 8) {
                out += '\n';
            } else if (roll < 28 && !recent.empty()) {
                // Remembered lines carry their own LF, so none is added here.
                out += recent[random.bounded(quint32(recent.size()))];
            } else {
                QByteArray k = kind;
                QByteArray it = item;
                QByteArray part = pick(random, parts);
                // Capitals are changed on this line's copies, so the other lines of the run keep
                // the shared spelling of kind and item.
                if (random.bounded(100) < 10) {
                    k = mixedCase(random, k);
                    it = mixedCase(random, it);
                    part = mixedCase(random, part);
                }
                // About 1% of new paths get this part, whatever was picked above, always in small
                // letters because it comes after the change of capitals.
                if (random.bounded(10000) < 105)
                    part = "chrome";
                const QByteArray line = "models/" + k + '/' + it + '_' + id + ".pack:tex_" + part
                    + '_' + number(random.bounded(1000000)) + '_' + pick(random, suffixes) + '\n';
                out += line;
                // The first 256 new lines fill the list; after that each one replaces a random
                // entry, which bounds memory while copies can still come from far back.
                if (recent.size() < 256)
                    recent.push_back(line);
                else
                    recent[random.bounded(256)] = line;
            }
        }
        // Checked between runs, so the buffer passes the limit by at most one run of 16 lines.
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
}

// Lines that start with ten distinct words: cheap to order, for comparison with earlier
// figures.
void writeWords(QFile &file, qint64 lineCount, QRandomGenerator &random)
{
    const std::vector<QByteArray> districts {"harbour", "meadow", "quarry", "orchard", "viaduct",
        "foundry", "market", "chapel", "station", "mill"};
    const std::vector<QByteArray> surfaces {"brick", "slate", "moss", "rust", "timber", "glass"};
    QByteArray out;
    QByteArray imageFile;
    for (qint64 i = 0; i < lineCount; ++i) {
        if (i % 40 == 0)
            imageFile = pick(random, districts) + "/props_"
                + QByteArray::number(random.bounded(500)) + ".img";
        out += imageFile + ':' + pick(random, surfaces) + '_'
            + (random.bounded(100) == 0 ? QByteArray("chrome") : pick(random, surfaces)) + '_'
            + QByteArray::number(random.bounded(10000)) + '\n';
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
}

} // namespace

void generateIndex(const QString &path, qint64 lineCount, quint32 seed, const QString &shape)
{
    QRandomGenerator random(seed);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // Any shape other than "words" falls back to paths.
    if (shape == QLatin1String("words"))
        writeWords(file, lineCount, random);
    else
        writePaths(file, lineCount, random);
}
