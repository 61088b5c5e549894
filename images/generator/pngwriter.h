// SPDX-License-Identifier: MIT
#ifndef PNGWRITER_H
#define PNGWRITER_H

#include <QByteArray>

class QImage;

// Encodes an image as an 8-bit RGBA PNG (colour type 6, not interlaced) holding only the
// IHDR, IDAT and IEND chunks, so that no decoder sees gamma, text or resolution data.
// Empty if the encoder fails.
QByteArray encodePng(const QImage &source);

#endif // PNGWRITER_H
