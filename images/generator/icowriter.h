// SPDX-License-Identifier: MIT
#ifndef ICOWRITER_H
#define ICOWRITER_H

#include <QByteArray>
#include <QImage>
#include <QList>

// One picture of an icon file: the image and the bits per pixel it is stored with (4, 8 or 32).
struct IconEntry
{
    QImage image;
    int bitsPerPixel = 32;
};

// Writes a Windows icon file; every picture is an uncompressed bitmap with its 1-bit mask.
// Qt's own ICO writer stores every picture at 32 bits, whatever the image's depth, so it
// cannot write the 4- and 8-bit pictures that older shells pick.
// Pictures of 4 and 8 bits get a palette of their own colours; a pixel that is less than
// half opaque is left to the mask.
QByteArray encodeIco(const QList<IconEntry> &entries);

#endif // ICOWRITER_H
