// SPDX-License-Identifier: MIT
#include "startupload.h"

#include "collation.h"
#include "indexloader.h"
#include "workerpool.h"

#include <QLocale>

#include <utility>

namespace {

StartUpLoad *begun = nullptr;

std::shared_ptr<WorkerPool> sparingPool()
{
    // Until the window is on screen, its thread has a processor of its own.
    auto pool = std::make_shared<WorkerPool>();
    pool->spareOneProcessor(true);
    return pool;
}

} // namespace

QString StartUpLoad::fileName()
{
    return QStringLiteral("vozevoviz_1.txt");
}

StartUpLoad::StartUpLoad()
    : m_pool(sparingPool())
    // The window shares the pool while the load may still run on it.
    , m_load([this, pool = m_pool](const std::function<void(double)> &progress) {
        // Reading the language's order takes a while, and only the load needs it.
        m_collation = std::make_unique<Collation>(QLocale());
        IndexReadOptions options;
        options.progress = progress;
        return loadIndexFile(fileName(), *m_collation, *pool, options);
    })
{
    begun = this;
}

StartUpLoad::~StartUpLoad()
{
    if (begun == this)
        begun = nullptr;
}

StartUpLoad *StartUpLoad::takeOver()
{
    return std::exchange(begun, nullptr);
}

std::shared_ptr<WorkerPool> StartUpLoad::pool() const
{
    return m_pool;
}

std::unique_ptr<Collation> StartUpLoad::takeCollation()
{
    return std::move(m_collation);
}
