// SPDX-License-Identifier: MIT
#include "pngwriter.h"

#include <QImage>
#include <QtEndian>

#include <array>
#include <cstdlib>

namespace {

quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray &out, const char *type, const QByteArray &payload)
{
    appendBigEndian(out, quint32(payload.size()));
    QByteArray typed(type, 4);
    typed += payload;
    out += typed;
    appendBigEndian(out, crc32(typed));
}

int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Filters one scanline with the given PNG filter type (0 to 4).
QByteArray filterRow(const QByteArray &row, const QByteArray &previous, int type)
{
    QByteArray out(row.size() + 1, '\0');
    out[0] = char(type);
    for (int i = 0; i < row.size(); ++i) {
        const int x = quint8(row[i]);
        const int a = i >= 4 ? quint8(row[i - 4]) : 0;
        const int b = quint8(previous[i]);
        const int c = i >= 4 ? quint8(previous[i - 4]) : 0;
        int predicted = 0;
        switch (type) {
        case 1:
            predicted = a;
            break;
        case 2:
            predicted = b;
            break;
        case 3:
            predicted = (a + b) / 2;
            break;
        case 4:
            predicted = paeth(a, b, c);
            break;
        default:
            break;
        }
        out[i + 1] = char((x - predicted) & 0xFF);
    }
    return out;
}

int rowCost(const QByteArray &filtered)
{
    int cost = 0;
    for (int i = 1; i < filtered.size(); ++i)
        cost += std::abs(int(qint8(filtered[i])));
    return cost;
}

// strategy 0..4: that filter on every row; 5: the cheapest filter per row.
QByteArray filteredImage(const QList<QByteArray> &rows, int strategy)
{
    QByteArray out;
    QByteArray previous(rows.value(0).size(), '\0');
    for (const QByteArray &row : rows) {
        QByteArray best;
        if (strategy < 5) {
            best = filterRow(row, previous, strategy);
        } else {
            for (int type = 0; type < 5; ++type) {
                QByteArray candidate = filterRow(row, previous, type);
                if (best.isEmpty() || rowCost(candidate) < rowCost(best))
                    best = candidate;
            }
        }
        out += best;
        previous = row;
    }
    return out;
}

} // namespace

QByteArray encodePng(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QList<QByteArray> rows;
    for (int y = 0; y < image.height(); ++y) {
        QByteArray row;
        row.reserve(image.width() * 4);
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = pixels[x];
            // Fully transparent pixels carry no colour: keeps the data small and exact.
            const bool clear = qAlpha(pixel) == 0;
            row.append(char(clear ? 0 : qRed(pixel)));
            row.append(char(clear ? 0 : qGreen(pixel)));
            row.append(char(clear ? 0 : qBlue(pixel)));
            row.append(char(qAlpha(pixel)));
        }
        rows.append(row);
    }

    // Keep whichever filtering compresses best; qCompress's 4-byte length prefix is not PNG.
    QByteArray stream;
    for (int strategy = 0; strategy <= 5; ++strategy) {
        const QByteArray candidate = qCompress(filteredImage(rows, strategy), 9).mid(4);
        if (stream.isEmpty() || candidate.size() < stream.size())
            stream = candidate;
    }

    QByteArray header;
    appendBigEndian(header, quint32(image.width()));
    appendBigEndian(header, quint32(image.height()));
    header.append(char(8)); // bits per channel
    header.append(char(6)); // colour type: RGBA
    header.append(char(0)); // deflate
    header.append(char(0)); // adaptive filtering
    header.append(char(0)); // not interlaced

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", stream);
    appendChunk(png, "IEND", QByteArray());
    return png;
}
