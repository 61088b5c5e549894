// SPDX-License-Identifier: MIT
#ifndef WINDOWPICTURES_H
#define WINDOWPICTURES_H

#include "embeddedimage.h"

// The window's three pictures, decoded from the artwork at build time: decodeEmbeddedImage
// makes each into an image without any picture format's decoder, so that making them neither
// looks for nor loads the toolkit's image plugins.
extern const EmbeddedImage windowIconRecord;
extern const EmbeddedImage openIconRecord;
extern const EmbeddedImage findIconRecord;

#endif // WINDOWPICTURES_H
