// SPDX-License-Identifier: MIT
#ifndef EMBEDDEDIMAGE_H
#define EMBEDDEDIMAGE_H

#include <QImage>
#include <QtGlobal>

// One picture compiled into the program: its pixels in qCompress form (a 4-byte big-endian
// length, then a zlib stream). Inflated, a 32-bit picture holds width x height words
// 0xAARRGGBB, least significant byte first, rows top to bottom; 8- and 1-bit pictures hold
// rows padded to 32 bits, indexing colorTable. A record with null pixelData ends a table.
struct EmbeddedImage
{
    qint32 width;
    qint32 height;
    qint32 depth;
    const uchar *pixelData;
    qint32 compressedSize;
    qint32 colorCount;
    const QRgb *colorTable;
    bool hasAlpha;
    const char *name;
};

// Inflates one record into an image that owns its pixels. A record that does not describe a
// picture, or whose block does not inflate to exactly the pixels it describes, gives a null
// image.
QImage decodeEmbeddedImage(const EmbeddedImage &record);

#endif // EMBEDDEDIMAGE_H
