// SPDX-License-Identifier: MIT
#include "pngwriter.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

QByteArray encodePng(const QImage &source)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // Fully transparent pixels carry no colour: keeps the data small and exact.
    for (int y = 0; y < image.height(); ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(pixels[x]) == 0)
                pixels[x] = 0;
        }
    }
    // Qt's writer adds a resolution chunk for any positive resolution; an image without one
    // gets the header, the image data and the end alone.
    image.setDotsPerMeterX(-1);
    image.setDotsPerMeterY(-1);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0); // the strongest compression
    if (!writer.write(image))
        return {};
    return buffer.data();
}
