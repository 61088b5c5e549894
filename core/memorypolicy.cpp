// SPDX-License-Identifier: MIT
#include "memorypolicy.h"

#include "memoryheadroom.h"

#include <cstdint>
#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(Q_OS_WIN)
#include <windows.h>
#endif

#include <QByteArray>
#include <QFile>

#include <algorithm>

namespace {

#if defined(__linux__)
// A "Key:   123 kB" figure of a /proc file, in bytes; -1 if it is not there.
qint64 procKilobytes(const char *path, QByteArrayView key)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
#endif

} // namespace

void returnLargeBlocksToTheSystem()
{
#if defined(__GLIBC__)
    // The largest threshold glibc takes on a 64-bit system. The tables a load makes and
    // frees below it come again from the allocator's heaps, where fresh mappings would
    // cost a page fault per page and, on unmapping, a stop of every other thread. A fixed
    // threshold also stops glibc from raising it after each large free.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void preferHugePages(void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t WorthIt = 4 << 20;
    if (!data || bytes < WorthIt)
        return;
    // Only whole pages inside the block can be advised.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (std::uintptr_t(data) + page - 1) / page * page;
    const auto end = (std::uintptr_t(data) + bytes) / page * page;
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

qint64 availableMemoryBytes()
{
    qint64 available = -1;
#if defined(__linux__)
    available = memoryHeadroomUnder(QStringLiteral("/"));
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const qint64 mapped = procKilobytes("/proc/self/status", "VmSize:");
        if (mapped >= 0) {
            const qint64 room = std::max<qint64>(0, qint64(limit.rlim_cur) - mapped);
            available = available < 0 ? room : std::min(available, room);
        }
    }
#elif defined(Q_OS_WIN)
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status))
        available = qint64(std::min(status.ullAvailPhys, status.ullAvailVirtual));
#endif
    return available;
}
