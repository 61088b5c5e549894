// SPDX-License-Identifier: MIT
#include "icowriter.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <climits>

namespace {

// Builds the bytes of a Windows icon file in memory from a list of images and bit depths.
// encodeIco first has bitmapOf encode each picture in full, because the directory at the front
// needs their sizes, then writes the directory and the pictures in the same order. For the
// paletted depths, bitmapOf gathers the visible colours, reduces them with medianCutPalette and
// maps pixels back with nearestIndex; at 32 bits it writes the pixels directly. Multi-byte numbers
// go through the little-endian helpers, so the result does not depend on the byte order of the
// host.
void appendLittle16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendLittle32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Rows are padded to whole 32-bit words, so the bit count is rounded up. A 1-bit mask row of 48
// pixels gives (48 + 31) / 32 = 2 words, or 8 bytes, of which 6 hold pixels.
int rowBytes(int width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// For paletted pictures this one test decides which pixels feed the palette, which get a real
// index and which the mask hides. The three have to agree, or a visible pixel could end up with
// the reserved index 0.
bool isOpaqueEnough(QRgb pixel)
{
    return qAlpha(pixel) >= 128;
}

// Median cut: splits the colour box with the widest channel range at its median until
// there are enough boxes, then takes each box's mean as a palette colour.
QList<QRgb> medianCutPalette(QList<QRgb> colours, int wanted)
{
    // The channel and range are cached results of measure, so a box has to be measured again
    // whenever its colours change.
    struct Box
    {
        QList<QRgb> colours;
        int channel = 0;
        int range = 0;
    };
    const auto channelOf = [](QRgb colour, int channel) {
        return channel == 0 ? qRed(colour) : channel == 1 ? qGreen(colour) : qBlue(colour);
    };
    const auto measure = [&](Box &box) {
        // Starting below zero lets red be chosen even when all its values are equal. On a tie the
        // earlier channel stays.
        box.range = -1;
        for (int channel = 0; channel < 3; ++channel) {
            int low = 255;
            int high = 0;
            for (const QRgb colour : box.colours) {
                low = std::min(low, channelOf(colour, channel));
                high = std::max(high, channelOf(colour, channel));
            }
            if (high - low > box.range) {
                box.range = high - low;
                box.channel = channel;
            }
        }
    };

    QList<Box> boxes;
    if (colours.isEmpty())
        return {};
    boxes.append(Box {colours, 0, 0});
    measure(boxes.first());
    while (boxes.size() < wanted) {
        auto widest = std::max_element(boxes.begin(), boxes.end(),
            [](const Box &a, const Box &b) { return a.range < b.range; });
        // A widest range of 0 means that each box holds a single colour, so the palette can come
        // out shorter than wanted.
        if (widest->range <= 0 || widest->colours.size() < 2)
            break;
        const int channel = widest->channel;
        std::sort(widest->colours.begin(), widest->colours.end(),
            [&](QRgb a, QRgb b) { return channelOf(a, channel) < channelOf(b, channel); });
        // With at least two colours neither half is empty: 5 split into 2 and 3. The averaging
        // below divides by the box size and relies on this.
        const qsizetype half = widest->colours.size() / 2;
        Box upper {widest->colours.mid(half), 0, 0};
        widest->colours.resize(half);
        measure(*widest);
        measure(upper);
        // Appending can move the list's storage and invalidate the iterator, so it comes after the
        // last use of widest.
        boxes.append(upper);
    }

    QList<QRgb> palette;
    for (const Box &box : boxes) {
        qint64 red = 0;
        qint64 green = 0;
        qint64 blue = 0;
        for (const QRgb colour : box.colours) {
            red += qRed(colour);
            green += qGreen(colour);
            blue += qBlue(colour);
        }
        // Adding half the count rounds to the nearest value: a sum of 11 over 4 colours gives (11
        // + 2) / 4 = 3.
        const qint64 count = box.colours.size();
        palette.append(qRgb(int((red + count / 2) / count), int((green + count / 2) / count),
            int((blue + count / 2) / count)));
    }
    return palette;
}

// Uses a squared distance weighted most for green and least for blue; its maximum, 9 * 255 * 255,
// fits an int. Equal distances keep the lower index.
int nearestIndex(const QList<QRgb> &palette, QRgb colour, int first)
{
    int best = first;
    int bestDistance = INT_MAX;
    for (int i = first; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(colour);
        const int dg = qGreen(palette[i]) - qGreen(colour);
        const int db = qBlue(palette[i]) - qBlue(colour);
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

QByteArray bitmapOf(const IconEntry &entry)
{
    const QImage image = entry.image.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    const int bits = entry.bitsPerPixel;
    const int colourCount = bits == 32 ? 0 : 1 << bits;

    // Index 0 stays black for the pixels that the mask hides.
    QList<QRgb> palette;
    if (colourCount > 0) {
        // One entry per visible pixel, repeats included, so frequent colours weigh more in both
        // the medians and the means.
        QList<QRgb> colours;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (isOpaqueEnough(image.pixel(x, y)))
                    colours.append(image.pixel(x, y) | 0xFF000000u);
        palette = {qRgb(0, 0, 0)};
        palette += medianCutPalette(colours, colourCount - 1);
        // The header below gives 0 as its number of used colours, which stands for the full table,
        // so the palette has to have exactly colourCount entries.
        while (palette.size() < colourCount)
            palette.append(qRgb(0, 0, 0));
    }

    QByteArray out;
    appendLittle32(out, 40);
    appendLittle32(out, quint32(width));
    appendLittle32(out, quint32(height * 2)); // colour bitmap and mask stacked
    appendLittle16(out, 1);
    appendLittle16(out, quint16(bits));
    appendLittle32(out, 0); // uncompressed
    const int colourRow = rowBytes(width, bits);
    const int maskRow = rowBytes(width, 1);
    appendLittle32(out, quint32((colourRow + maskRow) * height));
    appendLittle32(out, 0);
    appendLittle32(out, 0);
    appendLittle32(out, 0);
    appendLittle32(out, 0);
    for (const QRgb colour : palette) {
        out.append(char(qBlue(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qRed(colour)));
        out.append('\0');
    }

    // Rows run bottom-up in a bitmap.
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(colourRow, '\0');
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (bits == 32) {
                // Where a mask bit is set, the screen is kept and the colour is XORed onto it, so
                // hidden pixels must be zero to leave the background unchanged.
                const bool clear = qAlpha(pixel) == 0;
                row[x * 4] = char(clear ? 0 : qBlue(pixel));
                row[x * 4 + 1] = char(clear ? 0 : qGreen(pixel));
                row[x * 4 + 2] = char(clear ? 0 : qRed(pixel));
                row[x * 4 + 3] = char(qAlpha(pixel));
                continue;
            }
            const int index = isOpaqueEnough(pixel) ? nearestIndex(palette, pixel, 1) : 0;
            if (bits == 8) {
                row[x] = char(index);
            } else {
                // The left pixel of each pair takes the high half of the byte: x = 5 goes into the
                // low half of byte 2.
                const int shift = (x % 2 == 0) ? 4 : 0;
                row[x / 2] = char(quint8(row[x / 2]) | (index << shift));
            }
        }
        out += row;
    }
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            const bool hidden = bits == 32 ? qAlpha(pixel) == 0 : !isOpaqueEnough(pixel);
            if (hidden)
                row[x / 8] = char(quint8(row[x / 8]) | (0x80 >> (x % 8)));
        }
        out += row;
    }
    return out;
}

} // namespace

QByteArray encodeIco(const QList<IconEntry> &entries)
{
    QList<QByteArray> bitmaps;
    for (const IconEntry &entry : entries)
        bitmaps.append(bitmapOf(entry));

    QByteArray out;
    appendLittle16(out, 0);
    appendLittle16(out, 1); // icon, not cursor
    appendLittle16(out, quint16(entries.size()));
    // Offsets count from the start of the file, past the 6-byte header and 16 bytes per entry:
    // with 11 entries the first picture starts at 182.
    quint32 offset = quint32(6 + 16 * entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const IconEntry &entry = entries[i];
        // 256 is written as 0 in the one-byte size fields.
        out.append(char(entry.image.width() & 0xFF));
        out.append(char(entry.image.height() & 0xFF));
        out.append(char(entry.bitsPerPixel == 4 ? 16 : 0));
        out.append('\0');
        appendLittle16(out, 1);
        appendLittle16(out, quint16(entry.bitsPerPixel));
        appendLittle32(out, quint32(bitmaps[i].size()));
        appendLittle32(out, offset);
        offset += quint32(bitmaps[i].size());
    }
    for (const QByteArray &bitmap : bitmaps)
        out += bitmap;
    return out;
}
