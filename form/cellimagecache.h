// SPDX-License-Identifier: MIT
#ifndef CELLIMAGECACHE_H
#define CELLIMAGECACHE_H

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <unordered_map>

// Cells drawn once onto opaque images of their own, kept so that drawing one again is a
// copy. Glyphs are blended into a picture one pixel at a time, while a copy moves whole
// rows: a screenful of kept cells costs a fraction of drawing it.
//
// The images live in two generations. New ones join the recent one; when it is full, it
// becomes the older one and the images not used since go. An image in use stays at least
// as long as a full generation of new ones takes to come.
class CellImageCache
{
public:
    // Everything the pixels of a drawn cell depend on, besides what the owner clears the
    // cache for.
    struct Key
    {
        QString text;
        QSize size;
        uint state = 0;
        QRgb ink = 0;
        QRgb paper = 0;
        QImage::Format format = QImage::Format_Invalid;
        int pixelRatio = 1;
        int renderHints = 0;

        bool operator==(const Key &other) const;
    };

    // Whether an image of this many device pixels may be kept: a cell far wider than any
    // view, as a very long text makes its column, is drawn each time instead.
    static bool takes(const QSize &pixels);
    // The image kept for `key`, or null.
    const QImage *find(const Key &key);
    // Keeps `image`, which it takes, for `key`, which has none yet.
    const QImage &keep(Key key, QImage image);
    void clear();

private:
    struct KeyHash
    {
        size_t operator()(const Key &key) const;
    };
    using Images = std::unordered_map<Key, QImage, KeyHash>;

    Images m_recent;
    Images m_older;
    qint64 m_recentPixels = 0;
};

#endif // CELLIMAGECACHE_H
