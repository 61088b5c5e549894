// Stand-ins until the artwork is embedded.
#include "imagecollection.h"
#include "windowpictures.h"

void registerImageCollection() { }
void unregisterImageCollection() { }
QByteArrayView windowIconPng()
{
    return {};
}
QByteArrayView openIconPng()
{
    return {};
}
QByteArrayView findIconPng()
{
    return {};
}
