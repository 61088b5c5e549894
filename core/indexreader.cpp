#include "indexreader.h"

#include "linestorebuilder.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr qsizetype ReadChunkBytes = 1 << 20;

// Decoded text takes two bytes a unit: refuse a file whose text cannot fit in memory at
// all, rather than let the allocation end the process.
bool fitsInMemory(qint64 fileBytes)
{
#ifdef Q_OS_UNIX
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return fileBytes / 2 <= qint64(pages) / 4 * pageSize;
#endif
    Q_UNUSED(fileBytes);
    return true;
}

} // namespace

IndexReadResult readIndexFile(const QString &path)
{
    if (path.isEmpty())
        return {nullptr, IndexReadError::NotFound};
    const QFileInfo info(path);
    if (!info.exists())
        return {nullptr, IndexReadError::NotFound};
    // FIFOs, sockets and devices may never end; directories hold no lines.
    if (!info.isFile())
        return {nullptr, IndexReadError::NotARegularFile};
    if (!fitsInMemory(info.size()))
        return {nullptr, IndexReadError::TooLarge};

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {nullptr, IndexReadError::CannotOpen};
    // Between the check and the open, the path may have been swapped for something else.
    if (file.isSequential())
        return {nullptr, IndexReadError::NotARegularFile};

    LineStoreBuilder builder(file.size());
    QByteArray chunk(ReadChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return {nullptr, IndexReadError::ReadFailed};
        if (got == 0)
            break;
        if (!builder.append(QByteArrayView(chunk.constData(), got)))
            return {nullptr, IndexReadError::TooLarge};
    }
    LineStorePtr lines = builder.finish();
    if (!lines)
        return {nullptr, IndexReadError::TooLarge};
    return {std::move(lines), IndexReadError::None};
}

LineStorePtr readIndexBytes(QByteArrayView bytes)
{
    LineStoreBuilder builder(bytes.size());
    if (!builder.append(bytes))
        return nullptr;
    return builder.finish();
}
