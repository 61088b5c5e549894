// SPDX-License-Identifier: MIT
#ifndef ARTWORK_H
#define ARTWORK_H

#include <QImage>

// The program's pictures, drawn from scratch. All are ARGB32, not premultiplied.

// The round badge: a polished silver ring around a blue disc with the monogram across it.
// Fills the whole image; outside the ring everything is transparent.
QImage drawBadge(int width, int height);

// The monogram alone on a transparent ground, spanning the width and rows 1 to 104.
QImage drawMonogramIcon();

// The 22 x 22 action icons, with every pixel fully opaque or fully transparent.
QImage drawOpenIcon();
QImage drawFindIcon();

#endif // ARTWORK_H
