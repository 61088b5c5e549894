// SPDX-License-Identifier: MIT
#ifndef POOLSIDE_H
#define POOLSIDE_H

#include <map>
#include <memory>
#include <mutex>

class WorkerPool;

// What a library's pool keeps for each WorkerPool beside the members that the hand-written
// one declares: the header stays as it is, so the rest of the load builds unchanged.
template<typename State> class PoolSide
{
public:
    State &add(const WorkerPool *pool, std::unique_ptr<State> state)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return *(m_states[pool] = std::move(state));
    }
    State &of(const WorkerPool *pool)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return *m_states.at(pool);
    }
    void remove(const WorkerPool *pool)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_states.erase(pool);
    }

private:
    std::mutex m_mutex;
    std::map<const WorkerPool *, std::unique_ptr<State>> m_states;
};

#endif // POOLSIDE_H
