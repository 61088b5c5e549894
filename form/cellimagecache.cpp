// SPDX-License-Identifier: MIT
#include "cellimagecache.h"

#include <QHashFunctions>

#include <utility>

namespace {

// A generation's pixels, four bytes each: a few screenfuls of cells. A cell's: a generation
// holds 64 of the largest, a screenful or more.
constexpr qint64 MaxPixelsPerGeneration = qint64(1) << 21;
constexpr qint64 MaxPixelsPerImage = qint64(1) << 15;

} // namespace

bool CellImageCache::Key::operator==(const Key &other) const
{
    return size == other.size && state == other.state && ink == other.ink && paper == other.paper
        && format == other.format && pixelRatio == other.pixelRatio
        && renderHints == other.renderHints && text == other.text;
}

size_t CellImageCache::KeyHash::operator()(const Key &key) const
{
    return qHashMulti(0, key.text, key.size.width(), key.size.height(), key.state, key.ink,
        key.paper, int(key.format), key.pixelRatio, key.renderHints);
}

bool CellImageCache::takes(const QSize &pixels)
{
    return !pixels.isEmpty() && qint64(pixels.width()) * pixels.height() <= MaxPixelsPerImage;
}

const QImage *CellImageCache::find(const Key &key)
{
    const auto recent = m_recent.find(key);
    if (recent != m_recent.end())
        return &recent->second;
    const auto older = m_older.find(key);
    if (older == m_older.end())
        return nullptr;
    // In use again: it moves to the recent generation, and outlives the older one.
    auto moved = m_older.extract(older);
    return &keep(std::move(moved.key()), std::move(moved.mapped()));
}

const QImage &CellImageCache::keep(Key key, QImage image)
{
    const qint64 pixels = qint64(image.width()) * image.height();
    if (m_recentPixels + pixels > MaxPixelsPerGeneration && !m_recent.empty()) {
        m_older = std::exchange(m_recent, {});
        m_recentPixels = 0;
    }
    m_recentPixels += pixels;
    return m_recent.insert_or_assign(std::move(key), std::move(image)).first->second;
}

void CellImageCache::clear()
{
    m_recent.clear();
    m_older.clear();
    m_recentPixels = 0;
}
