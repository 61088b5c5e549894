// SPDX-License-Identifier: MIT
#include "baselines.h"

#include "collation.h"
#include "indexloader.h"
#include "linestore.h"
#include "ranking/referenceranker.h"
#include "workerpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

// The plain reference ranking, both columns on one thread, as a baseline for the load's
// own: on the index's first ReferenceSample lines only, since a collator call for every
// comparison takes seconds a column at a million lines. Run in a child, so that the texts
// it holds stay out of our memory figures; prints the milliseconds.
constexpr qsizetype ReferenceSample = 100000;

} // namespace

// The plain way, for comparison: run in a child so its memory stays out of our figures.
int naiveLoad(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QTextStream stream(&file);
    QStringList lines;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (!line.isEmpty() && !line.contains(QLatin1String("//")))
            lines.append(line);
    }
    std::printf("%.3f %lld\n", double(timer.nsecsElapsed()) / 1e6, qlonglong(lines.size()));
    return 0;
}

int rankReference(const QString &path, const QString &locale)
{
    if (!locale.isEmpty())
        QLocale::setDefault(QLocale(locale));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QByteArray sample;
    for (qsizetype line = 0; line < ReferenceSample && !file.atEnd(); ++line)
        sample += file.readLine();
    const Collation collation;
    WorkerPool oneCore(1);
    const IndexLoadResult loaded = loadIndexBytes(sample, collation, oneCore);
    if (!loaded.ok())
        return 1;
    const std::vector<LineTexts> texts
        = ReferenceRanker::textsOf(*loaded.lines, 0, loaded.lines->size());
    const ReferenceRanker reference(collation);
    QElapsedTimer timer;
    timer.start();
    for (int column = 0; column < LineStore::ColumnCount; ++column)
        reference.order(texts, column);
    std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e6);
    return 0;
}

double rankReferenceMs(const QString &path, const QString &locale)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--rank-reference"), path, locale});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toDouble();
}

qlonglong dataLinesHolding(const QString &grep, const QString &term, const QString &path)
{
    QProcess holding;
    QProcess counting;
    holding.setStandardOutputProcess(&counting);
    holding.start(
        grep, {QStringLiteral("-F"), QStringLiteral("-e"), term, QStringLiteral("--"), path});
    counting.start(grep,
        {QStringLiteral("-c"), QStringLiteral("-v"), QStringLiteral("-F"), QStringLiteral("-e"),
            QStringLiteral("//")});
    holding.waitForFinished(-1);
    counting.waitForFinished(-1);
    bool ok = false;
    const qlonglong count = counting.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok && holding.exitStatus() == QProcess::NormalExit ? count : -1;
}
