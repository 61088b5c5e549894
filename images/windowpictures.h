// SPDX-License-Identifier: MIT
#ifndef WINDOWPICTURES_H
#define WINDOWPICTURES_H

#include <QByteArrayView>

// The PNG bytes of the window's three pictures, each with its exact length.
QByteArrayView windowIconPng();
QByteArrayView openIconPng();
QByteArrayView findIconPng();

#endif // WINDOWPICTURES_H
