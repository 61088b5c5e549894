// SPDX-License-Identifier: MIT
// Loads an index a few times with this program's pool and run sort and prints each load's
// time, and a digest of the orders the load made, so that runs of different variants can be
// checked against each other: "<variant> <threads> <lines> <digest> <ms> <ms> ...".
#include "collation.h"
#include "indexloader.h"
#include "memorypolicy.h"
#include "workerpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

quint64 digestOf(const LineStore &store)
{
    quint64 digest = 1469598103934665603ull;
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        const quint32 *order = store.order(LineStore::Column(column));
        for (qsizetype i = 0; i < store.size(); ++i)
            digest = (digest ^ order[i]) * 1099511628211ull;
    }
    return digest;
}

} // namespace

int main(int argc, char *argv[])
{
    returnLargeBlocksToTheSystem();
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: %s INDEX [ROUNDS] [LOCALE]\n", argv[0]);
        return 2;
    }
    const int rounds = std::max(1, arguments.value(2, QStringLiteral("3")).toInt());
    const Collation collation(QLocale(arguments.value(3, QStringLiteral("en_US"))));
    WorkerPool pool;
    QString line;
    quint64 digest = 0;
    qsizetype lines = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        IndexLoadResult result = loadIndexFile(arguments.at(1), collation, pool);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!result.ok()) {
            std::fprintf(stderr, "the index did not load\n");
            return 1;
        }
        line += QStringLiteral(" %1").arg(ms, 0, 'f', 1);
        digest = digestOf(*result.lines);
        lines = result.lines->size();
    }
    std::printf("%s %d %lld %016llx%s\n", OXBROOK_VARIANT_NAME, pool.threadCount(),
        qlonglong(lines), static_cast<unsigned long long>(digest), qPrintable(line));
    return 0;
}
