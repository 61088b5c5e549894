// SPDX-License-Identifier: MIT
#include "indexloader.h"

#include "memorypolicy.h"
#include "ranking/ranklines.h"
#include "workerpool.h"

#include <functional>
#include <memory>
#include <new>

namespace {

// The share of a load's time that reading and splitting take; ranking takes the rest.
constexpr double ReadShare = 0.4;

// Once its last holder lets it go, a store's tables go back to the system rather than to
// the allocator's free lists: an index that was replaced must not keep its memory.
LineStorePtr shared(std::unique_ptr<LineStore> lines)
{
    return LineStorePtr(lines.release(), [](const LineStore *store) {
        delete store;
        returnFreedMemory();
    });
}

template<typename Read>
IndexLoadResult readAndRank(
    const Read &read, const Collation &collation, WorkerPool &pool, IndexReadOptions options)
{
    const std::function<void(double)> progress = options.progress;
    const auto report = [&](double fraction) {
        if (progress)
            progress(fraction);
    };
    options.pool = &pool;
    options.progress = [&](double fraction) { report(fraction * ReadShare); };
    try {
        IndexReadResult result = read(options);
        if (!result.ok())
            return {nullptr, result.error};
        rankLines(*result.lines, collation, pool,
            [&](double fraction) { report(ReadShare + fraction * (1 - ReadShare)); });
        return {shared(std::move(result.lines)), IndexReadError::None};
    } catch (const std::bad_alloc &) {
        // The load fails as a whole; whatever was loaded before stays as it was.
        return {nullptr, IndexReadError::TooLarge};
    }
}

template<typename Read>
IndexLoadResult load(
    const Read &read, const Collation &collation, WorkerPool &pool, IndexReadOptions options)
{
    IndexLoadResult result = readAndRank(read, collation, pool, std::move(options));
    // What the load's threads made and freed goes back now, however the load ended.
    returnFreedMemory();
    return result;
}

} // namespace

IndexLoadResult loadIndexFile(
    const QString &path, const Collation &collation, WorkerPool &pool, IndexReadOptions options)
{
    return load([&](const IndexReadOptions &o) { return readIndexFile(path, o); }, collation, pool,
        std::move(options));
}

IndexLoadResult loadIndexBytes(
    QByteArrayView bytes, const Collation &collation, WorkerPool &pool, IndexReadOptions options)
{
    return load([&](const IndexReadOptions &o) { return readIndexBytes(bytes, o); }, collation,
        pool, std::move(options));
}
