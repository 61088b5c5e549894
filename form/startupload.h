// SPDX-License-Identifier: MIT
#ifndef STARTUPLOAD_H
#define STARTUPLOAD_H

#include "backgroundload.h"

#include <QString>

#include <memory>

class Collation;
class WorkerPool;

// The start-up index's load, begun before the window is built: the user waits for both,
// and the load needs nothing of the window. The window takes it over, with the threads and
// the language's order it loads with.
class StartUpLoad
{
public:
    // The index the program loads as it starts, from its working folder.
    static QString fileName();

    // Begins the load; the window built while this lives takes it over.
    StartUpLoad();
    ~StartUpLoad();
    StartUpLoad(const StartUpLoad &) = delete;
    StartUpLoad &operator=(const StartUpLoad &) = delete;

    // The load begun and not yet taken over, if any; taken once.
    static StartUpLoad *takeOver();

    // The threads the load runs on, for the window's later work.
    std::shared_ptr<WorkerPool> pool() const;
    BackgroundLoad &load() { return m_load; }
    // The order the load ranked in, once load().wait() has returned.
    std::unique_ptr<Collation> takeCollation();

private:
    std::shared_ptr<WorkerPool> m_pool;
    std::unique_ptr<Collation> m_collation;
    // Last, so that it is made once the rest is there and ends before it goes.
    BackgroundLoad m_load;
};

#endif // STARTUPLOAD_H
