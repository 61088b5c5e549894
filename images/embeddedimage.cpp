// SPDX-License-Identifier: MIT
#include "embeddedimage.h"
#include "embeddedimagetable.h"

#include <QByteArray>
#include <QList>
#include <QSysInfo>
#include <QtEndian>

#include <limits>

namespace {

QImage::Format formatOf(const EmbeddedImage &record)
{
    switch (record.depth) {
    case 32:
        return record.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    case 8:
        return QImage::Format_Indexed8;
    case 1:
        return QImage::Format_Mono; // most significant bit first
    default:
        return QImage::Format_Invalid;
    }
}

// Refuses tables that an 8- or 1-bit picture cannot index with.
bool hasUsableColorTable(const EmbeddedImage &record)
{
    if (record.depth == 32)
        return true;
    return record.colorTable && record.colorCount > 0 && record.colorCount <= (1 << record.depth);
}

} // namespace

QImage decodeEmbeddedImage(const EmbeddedImage &record)
{
    const QImage::Format format = formatOf(record);
    if (format == QImage::Format_Invalid || !record.pixelData || record.compressedSize < 4
        || record.width <= 0 || record.height <= 0 || !hasUsableColorTable(record))
        return {};

    // Rows are padded to 32 bits, which for 32-bit pixels is no padding at all.
    const qint64 bytesPerLine = (qint64(record.width) * record.depth + 31) / 32 * 4;
    const qint64 expectedSize = bytesPerLine * record.height;
    if (bytesPerLine > std::numeric_limits<int>::max() || expectedSize > (qint64(1) << 30))
        return {};
    // The length prefix must promise what the record describes; this also keeps a damaged
    // prefix from asking for a huge buffer before inflating.
    if (qFromBigEndian<quint32>(record.pixelData) != quint64(expectedSize))
        return {};

    QByteArray pixels = qUncompress(record.pixelData, record.compressedSize);
    if (pixels.size() != expectedSize)
        return {};
    if (record.depth == 32 && QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        auto *words = reinterpret_cast<quint32 *>(pixels.data());
        for (qint64 i = 0; i < expectedSize / 4; ++i)
            words[i] = qFromLittleEndian(words[i]);
    }

    // The view borrows the inflated bytes; the copy owns its pixels, so they can go.
    const QImage view(reinterpret_cast<const uchar *>(pixels.constData()), record.width,
        record.height, int(bytesPerLine), format);
    QImage image = view.copy();
    if (record.depth != 32)
        image.setColorTable(QList<QRgb>(record.colorTable, record.colorTable + record.colorCount));
    return image;
}

QImage findEmbeddedImage(const QString &name, const EmbeddedImage *table)
{
    if (!table)
        return {};
    for (const EmbeddedImage *record = table; record->pixelData; ++record) {
        if (record->name && QString::fromUtf8(record->name) == name)
            return decodeEmbeddedImage(*record);
    }
    return {};
}
