// SPDX-License-Identifier: MIT
#ifndef EMBEDDEDIMAGETABLE_H
#define EMBEDDEDIMAGETABLE_H

#include "embeddedimage.h"

#include <QImage>
#include <QString>

// The named pictures of the program, "searchfind" then "icon.png", ended by an all-zero
// record. Generated from the artwork at build time.
extern const EmbeddedImage embeddedImages[];

// The picture of the first record whose name equals name exactly (case and blanks count),
// inflated; a null image when no record before the end record carries it.
QImage findEmbeddedImage(const QString &name, const EmbeddedImage *table = embeddedImages);

#endif // EMBEDDEDIMAGETABLE_H
