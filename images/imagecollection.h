// SPDX-License-Identifier: MIT
#ifndef IMAGECOLLECTION_H
#define IMAGECOLLECTION_H

// Adds the named image collection ("searchfind", "icon.png") to the default factory of
// named sources, and takes it away again. Neither needs the application object.
void registerImageCollection();
void unregisterImageCollection();

#endif // IMAGECOLLECTION_H
