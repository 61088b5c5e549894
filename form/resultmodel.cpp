// SPDX-License-Identifier: MIT
#include "resultmodel.h"

#include "fields.h"
#include "letterruns.h"
#include "roworder.h"
#include "utf8.h"
#include "workerpool.h"

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Cells kept converted; a screen shows a few dozen.
constexpr qsizetype ShownCells = 4096;
constexpr QChar Ellipsis(0x2026);

// Where a shown text may end: never inside a UTF-8 sequence or a surrogate pair.
qsizetype cutAt(const uchar *units, qsizetype length)
{
    return utf8SafeCut(units, length);
}

qsizetype cutAt(const char16_t *units, qsizetype length)
{
    return length > 0 && QChar::isHighSurrogate(units[length - 1]) ? length - 1 : length;
}

char16_t asciiLower(char16_t unit)
{
    return unit >= 'A' && unit <= 'Z' ? unit | 0x20 : unit;
}

// Calls f(units, length) with field `column` of `line`.
template<typename Function>
decltype(auto) withField(const LineStore &lines, qsizetype line, int column, Function &&f)
{
    return lines.withUnits([&](const auto *units) {
        const auto *const begin = units + lines.lineStart(line);
        const FieldBounds bounds = fieldBounds(begin, units + lines.lineStart(line + 1));
        return f(begin + bounds.begin(column), bounds.end(column) - bounds.begin(column));
    });
}

// Whether the image file of `line` starts with the ASCII `prefix`, ignoring case: the
// image file starts the line, so an ASCII start is told without looking for where the
// field ends. 1 or 0 for a sure answer, -1 for none.
int imageFileStartsWith(const LineStore &lines, qsizetype line, const QString &prefix)
{
    return lines.withUnits([&](const auto *units) {
        const auto *const begin = units + lines.lineStart(line);
        const auto *const lineEnd = units + lines.lineStart(line + 1);
        for (qsizetype i = 0;; ++i) {
            if (i == prefix.size())
                return 1;
            const char16_t unit = begin + i < lineEnd ? begin[i] : u'\n';
            if (unit == FieldSeparator || unit == NoteSeparator || unit == u'\r' || unit == u'\n')
                return 0;
            if (unit >= 0x80)
                return -1;
            if (asciiLower(unit) != asciiLower(prefix[i].unicode()))
                return 0;
        }
    });
}

} // namespace

ResultModel::ResultModel(WorkerPool &pool, QObject *parent)
    : QAbstractTableModel(parent)
    , m_pool(pool)
{ }

void ResultModel::setResults(LineStorePtr lines, LineSet found, const QString &term)
{
    beginResetModel();
    m_shown.clear();
    m_term = term;
    // An empty result keeps no store alive.
    if (!lines || found.isEmpty()) {
        m_lines.reset();
        m_found = LineSet();
    } else {
        m_lines = std::move(lines);
        m_found = std::move(found);
    }
    orderRows();
    endResetModel();
}

void ResultModel::orderRows()
{
    m_filtered.reset();
    m_runRows.clear();
    m_rows = nullptr;
    m_rowCount = 0;
    if (!m_lines)
        return;
    const quint32 *const order = m_lines->order(LineStore::Column(m_sortColumn));
    if (m_found.isAll()) {
        m_rows = order;
    } else {
        m_filtered = linesInOrder(order, m_found, m_pool);
        m_rows = m_filtered.data();
    }
    m_rowCount = m_found.count();
}

void ResultModel::setHeaderLabels(const QString &imageFile, const QString &textureName)
{
    m_headers[LineStore::ImageFileColumn] = imageFile;
    m_headers[LineStore::TextureNameColumn] = textureName;
    emit headerDataChanged(Qt::Horizontal, 0, LineStore::ColumnCount - 1);
}

qsizetype ResultModel::lineAt(int row) const
{
    // Descending shows the ascending rows from the end: reversing costs nothing.
    const qsizetype at = m_sortOrder == Qt::DescendingOrder ? m_rowCount - 1 - row : row;
    return m_rows[at];
}

QString ResultModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= LineStore::ColumnCount)
        return {};
    return withField(*m_lines, lineAt(row), column,
        [](const auto *field, qsizetype length) { return unitsToString(field, length); });
}

qsizetype ResultModel::textUnits(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= LineStore::ColumnCount)
        return 0;
    return withField(
        *m_lines, lineAt(row), column, [](const auto *, qsizetype length) { return length; });
}

ResultModel::ShownText ResultModel::shownText(qsizetype line, int column) const
{
    const quint64 key = quint64(line) << 1 | quint64(column);
    const auto cached = m_shown.constFind(key);
    if (cached != m_shown.constEnd())
        return *cached;
    // Measuring and drawing a field of millions of characters would freeze the window,
    // and converting it whole would hold all of it: only what is shown is converted.
    ShownText shown = withField(*m_lines, line, column, [](const auto *field, qsizetype length) {
        // A UTF-8 character of one UTF-16 unit takes at most three bytes.
        const qsizetype enough = ShownUnits * (sizeof(*field) == 1 ? 3 : 1) + 1;
        if (length <= ShownUnits)
            return ShownText {unitsToString(field, length), false};
        const qsizetype taken = cutAt(field, std::min(length, enough));
        ShownText shown {unitsToString(field, taken), taken < length};
        if (shown.text.size() > ShownUnits) {
            const bool pairCut = shown.text[ShownUnits - 1].isHighSurrogate();
            shown.text.truncate(pairCut ? ShownUnits - 1 : ShownUnits);
            shown.cut = true;
        }
        return shown;
    });
    if (m_shown.size() >= ShownCells)
        m_shown.clear();
    m_shown.insert(key, shown);
    return shown;
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    // A view counts rows in int; beyond that they stay in the model but out of sight.
    return parent.isValid() ? 0 : int(std::min<qsizetype>(m_rowCount, INT_MAX));
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : LineStore::ColumnCount;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const ShownText shown = shownText(lineAt(index.row()), index.column());
    // The tip: the text without the mark of a cut, the first ShownUnits of a longer one.
    if (role == Qt::DisplayRole && shown.cut)
        return shown.text + Ellipsis;
    return shown.text;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= LineStore::ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return m_headers[section];
    // The first click on another header sorts it ascending.
    if (role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    return {};
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= LineStore::ColumnCount)
        return;
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    if (column == m_sortColumn) {
        m_sortOrder = order;
        for (const QModelIndex &index : before)
            after.append(this->index(rowCount() - 1 - index.row(), index.column()));
    } else {
        std::vector<qsizetype> linesBefore;
        for (const QModelIndex &index : before)
            linesBefore.push_back(lineAt(index.row()));
        m_sortColumn = column;
        m_sortOrder = order;
        orderRows();
        // Keep the current row and the selection on the same lines; there are only a few.
        for (qsizetype i = 0; i < before.size(); ++i) {
            const quint32 *const found
                = std::find(m_rows, m_rows + m_rowCount, linesBefore[size_t(i)]);
            qsizetype row = found - m_rows;
            if (m_sortOrder == Qt::DescendingOrder)
                row = m_rowCount - 1 - row;
            after.append(index(int(row), before[i].column()));
        }
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool ResultModel::startsWith(qsizetype line, int column, const QString &prefix) const
{
    const LineStore &lines = *m_lines;
    const bool asciiPrefix
        = std::all_of(prefix.cbegin(), prefix.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (asciiPrefix && column == LineStore::ImageFileColumn) {
        if (const int sure = imageFileStartsWith(lines, line, prefix); sure >= 0)
            return sure == 1;
    }
    return withField(lines, line, column, [&](const auto *field, qsizetype fieldLength) {
        // Most texts start in ASCII, where ignoring case is a matter of one bit; the first
        // unit beyond it leaves the comparison to QString.
        if (asciiPrefix) {
            qsizetype i = 0;
            for (; i < prefix.size() && i < fieldLength && field[i] < 0x80; ++i) {
                if (asciiLower(field[i]) != asciiLower(prefix[i].unicode()))
                    return false;
            }
            if (i == prefix.size())
                return true;
            if (i == fieldLength)
                return false;
        }
        // Enough units for the prefix in any case: UTF-8 needs at most three for a UTF-16
        // unit, and case mapping may change the length a little.
        const qsizetype wanted = prefix.size() * 3 + 8;
        const qsizetype length = std::min(fieldLength, wanted);
        return unitsToString(field, cutAt(field, length)).startsWith(prefix, Qt::CaseInsensitive);
    });
}

bool ResultModel::hasLetterRuns(int column) const
{
    // Runs follow the column's own order: the rows of another column's order are all read.
    return column == m_sortColumn && m_lines->letterRuns(LineStore::Column(column)).isValid();
}

std::vector<ResultModel::RowRange> ResultModel::rowsWithLetter(int column, quint16 letter) const
{
    const int rows = rowCount();
    if (!hasLetterRuns(column))
        return {{0, rows}};
    const LetterRuns &runs = m_lines->letterRuns(LineStore::Column(column));
    const quint32 *const runRows = m_found.isAll() ? nullptr : filteredRunRows(runs);
    const auto rowOf
        = [&](qsizetype run) { return qsizetype(runRows ? runRows[run] : runs.runStart(run)); };
    std::vector<RowRange> ranges;
    for (const quint32 run : runs.runsOf(letter)) {
        qsizetype begin = rowOf(run);
        qsizetype end = rowOf(run + 1);
        if (m_sortOrder == Qt::DescendingOrder)
            std::tie(begin, end) = std::pair(m_rowCount - end, m_rowCount - begin);
        begin = std::min<qsizetype>(begin, rows);
        end = std::min<qsizetype>(end, rows);
        if (begin < end)
            ranges.push_back({int(begin), int(end)});
    }
    if (m_sortOrder == Qt::DescendingOrder)
        std::reverse(ranges.begin(), ranges.end());
    return ranges;
}

const quint32 *ResultModel::filteredRunRows(const LetterRuns &runs) const
{
    if (m_runRows.empty()) {
        // How many of the found lines come before each run: one pass over the order, once
        // for a list, and only once a letter is typed in it.
        const quint32 *const order = m_lines->order(LineStore::Column(m_sortColumn));
        const qsizetype runCount = runs.runCount();
        std::vector<quint32> inRun(size_t(runCount) + 1, 0);
        m_pool.forRanges(size_t(runCount), 1, [&](size_t first, size_t last) {
            for (size_t run = first; run < last; ++run) {
                quint32 found = 0;
                for (quint32 at = runs.runStart(qsizetype(run));
                     at < runs.runStart(qsizetype(run) + 1); ++at)
                    found += m_found.contains(order[at]);
                inRun[run + 1] = found;
            }
        });
        for (size_t run = 1; run < inRun.size(); ++run)
            inRun[run] += inRun[run - 1];
        m_runRows = std::move(inRun);
    }
    return m_runRows.data();
}

int ResultModel::findRowStartingWith(int column, const QString &prefix, int from) const
{
    const int rows = rowCount();
    if (rows == 0 || prefix.isEmpty() || column < 0 || column >= LineStore::ColumnCount)
        return -1;
    const quint16 letter
        = LetterRuns::letterOf(reinterpret_cast<const char16_t *>(prefix.utf16()), 1);
    const std::vector<RowRange> ranges = rowsWithLetter(column, letter);
    // The rows from `from` on, then wrapping round to those before it.
    const int start = std::clamp(from, 0, rows - 1);
    std::vector<RowRange> walk;
    for (const RowRange &range : ranges) {
        if (range.end > start)
            walk.push_back({std::max(range.begin, start), range.end});
    }
    for (const RowRange &range : ranges) {
        if (range.begin < start)
            walk.push_back({range.begin, std::min(range.end, start)});
    }
    // A letter's rows are the answer; a longer prefix is looked for among them.
    if (prefix.size() == 1 && letter != LetterRuns::EmptyText && hasLetterRuns(column))
        return walk.empty() ? -1 : walk.front().begin;
    return firstRowStartingWith(walk, column, prefix);
}

int ResultModel::firstRowStartingWith(
    const std::vector<RowRange> &walk, int column, const QString &prefix) const
{
    std::vector<qsizetype> walked {0};
    for (const RowRange &range : walk)
        walked.push_back(walked.back() + (range.end - range.begin));
    const auto rowAt = [&](qsizetype step) {
        const auto range = std::upper_bound(walked.cbegin(), walked.cend(), step) - 1;
        return walk[size_t(range - walked.cbegin())].begin + int(step - *range);
    };
    const qsizetype steps = walked.back();
    // Rows sorted by this column keep a prefix together, so the row sought is most often
    // among the next few.
    constexpr qsizetype NearbyRows = 4096;
    for (qsizetype step = 0; step < std::min(steps, NearbyRows); ++step) {
        if (startsWith(lineAt(rowAt(step)), column, prefix))
            return rowAt(step);
    }
    if (steps <= NearbyRows)
        return -1;
    // Otherwise the lines that start so, read in file order: in the order of the rows they
    // would be read all over the text.
    const LineStore &lines = *m_lines;
    constexpr qsizetype LinesPerPiece = 64 * 1024;
    LineSet starting(lines.size());
    starting.fillInParts(m_pool, LinesPerPiece, [&](LineSet::Part &part) {
        for (qsizetype line = part.first(); line < part.end(); ++line) {
            if (startsWith(line, column, prefix))
                part.insert(line);
        }
    });
    // Then the first of the rest of the rows whose line is one of them: rows are read in
    // blocks spread over the pool, and the first block with one wins.
    constexpr qsizetype BlockRows = 1 << 16;
    const qsizetype blocks = (steps - NearbyRows + BlockRows - 1) / BlockRows;
    std::vector<qsizetype> found(size_t(blocks), -1);
    m_pool.run(size_t(blocks), [&](size_t k) {
        const qsizetype begin = NearbyRows + qsizetype(k) * BlockRows;
        for (qsizetype step = begin; step < std::min(steps, begin + BlockRows); ++step) {
            if (starting.contains(lineAt(rowAt(step)))) {
                found[k] = step;
                return;
            }
        }
    });
    for (const qsizetype step : found) {
        if (step >= 0)
            return rowAt(step);
    }
    return -1;
}
