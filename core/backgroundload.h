// SPDX-License-Identifier: MIT
#ifndef BACKGROUNDLOAD_H
#define BACKGROUNDLOAD_H

#include "indexloader.h"

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A load on a thread of its own, begun at once, so that whoever waits for it (a window
// that shows and paints its progress, say) holds up none of its steps, and can be built
// while it runs.
class BackgroundLoad
{
public:
    // Runs `load` on the load's thread, with the function it reports its progress through
    // (a fraction from 0 to 1, from any one thread at a time).
    using Load = std::function<IndexLoadResult(const std::function<void(double)> &progress)>;

    explicit BackgroundLoad(Load load);
    // Loads the index file at `path` as loadIndexFile() does, reporting its progress itself.
    BackgroundLoad(const QString &path, const Collation &collation, WorkerPool &pool,
        IndexReadOptions options = {});
    // Waits for the load to end, if wait() has not.
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad &) = delete;
    BackgroundLoad &operator=(const BackgroundLoad &) = delete;

    // Calls `waiting(fraction)` on this thread at once and then about every `intervalMs`
    // until the load ends, and gives what it gave, or throws what it threw. Once only.
    IndexLoadResult wait(const std::function<void(double)> &waiting, int intervalMs);

    // How long ago the load began.
    qint64 elapsedMs() const { return m_started.elapsed(); }

private:
    QElapsedTimer m_started;
    std::atomic<double> m_reached {0};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_finished = false;
    IndexLoadResult m_result;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

#endif // BACKGROUNDLOAD_H
