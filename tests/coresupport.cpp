// SPDX-License-Identifier: MIT
#include "coresupport.h"

#include "collation.h"
#include "indexloader.h"
#include "indexreader_testing.h"
#include "utf8.h"
#include "workerpool.h"

// Turns line stores, line sets and text into plain lists and bytes that a test can compare.
// loadBytes makes a store, which storeLines reads through lineText and orderOf reads in ranked
// order. A line's text ends at the next line's start at the latest, so the last line needs no line
// end.
QString lineText(const LineStore &store, qsizetype line)
{
    return store.withUnits([&](const auto *units) {
        const qsizetype begin = store.lineStart(line);
        qsizetype end = begin;
        while (end < store.lineStart(line + 1) && units[end] != '\r' && units[end] != '\n')
            ++end;
        return unitsToString(units + begin, end - begin);
    });
}

QStringList storeLines(const LineStore &store)
{
    QStringList lines;
    for (qsizetype i = 0; i < store.size(); ++i)
        lines.append(lineText(store, i));
    return lines;
}

QString referenceField(const QString &line, int column)
{
    // The tab is cut first, so a colon after it cannot split a field: "a.img:tex\tx:y" gives "tex"
    // for column 1.
    const QString kept = line.section(QLatin1Char('\t'), 0, 0);
    return kept.section(QLatin1Char(':'), column, column);
}

LineStorePtr loadBytes(QByteArrayView bytes, const QLocale &locale, int threads, qsizetype grain)
{
    const Collation collation(locale);
    WorkerPool pool(threads);
    IndexReadOptions options;
    IndexReadTesting::setSplitGrain(options, grain);
    // Only the lines are kept; the error of a failed load is dropped.
    return loadIndexBytes(bytes, collation, pool, options).lines;
}

QList<quint32> linesOf(const LineSet &set)
{
    QList<quint32> lines;
    for (qsizetype line = 0; line < set.lineCount(); ++line) {
        if (set.contains(line))
            lines.append(quint32(line));
    }
    return lines;
}

QList<quint32> orderOf(const LineStore &store, int column)
{
    const quint32 *const order = store.order(LineStore::Column(column));
    return QList<quint32>(order, order + store.size());
}

QByteArray utf16(const QString &text, QSysInfo::Endian endian)
{
    QByteArray bytes;
    // Goes by 16-bit units, with no byte-order mark: U+0416 becomes 16 04 in little-endian order
    // and 04 16 in big-endian.
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(endian == QSysInfo::LittleEndian ? low : high);
        bytes.append(endian == QSysInfo::LittleEndian ? high : low);
    }
    return bytes;
}

QByteArray markedUtf8(const QString &text)
{
    return "\xEF\xBB\xBF" + text.toUtf8();
}
