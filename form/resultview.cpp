// SPDX-License-Identifier: MIT
#include "resultview.h"

#include "resultheader.h"
#include "resultviewaccessible.h"
#include "searchresults.h"
#include "tooltiptext.h"

#include <QApplication>
#include <QHeaderView>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>
#include <utility>

// Lays out and paints a table of equal-height rows itself, under a header that it places above its
// viewport. The row height, the vertical scroll bar's value and the header's section positions
// together turn rows and columns into pixels, and painting, hit testing and selection all work
// from them. A sort goes from the header's indicator through sortModel() to the model, whose
// layoutChanged signal leads to layOutRowsNow(), where the scroll position and the column widths
// are settled before the next paint. Scrolling widens columns to the rows it brings in, but leaves
// alone those the user has sized.
ResultView::ResultView(QWidget *parent)
    : QAbstractItemView(parent)
    , m_header(new ResultHeader(this))
{
    ResultViewAccessible::install();
    m_header->setSectionsClickable(true);
    m_header->setSortIndicatorShown(true);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setFirstSectionMovable(false);
    setSelectionBehavior(SelectRows);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column) {
        // A width that the view did not give itself is the user's, and stays.
        if (!m_sizingColumns)
            m_columnsSizedByHand.insert(column);
        // A new width changes the header's length, and with it the range of the horizontal scroll
        // bar.
        updateGeometries();
        viewport()->update();
    });
    connect(m_header, &QHeaderView::sortIndicatorChanged, this, &ResultView::sortModel);
    updateRowHeight();
}

// The base class makes its own connection to layoutChanged first, and slots run in the order they
// were connected. So its layout is already scheduled when layOutRowsNow() runs and carries it out
// at once. The old model's connection is dropped by its handle, or a sort of that model would
// still lay out this view.
void ResultView::setModel(QAbstractItemModel *model)
{
    disconnect(m_layoutChange);
    QAbstractItemView::setModel(model);
    m_header->setModel(model);
    // Widths set by hand belonged to the former model's columns.
    m_columnsSizedByHand.clear();
    if (model)
        m_layoutChange
            = connect(model, &QAbstractItemModel::layoutChanged, this, &ResultView::layOutRowsNow);
}

void ResultView::setAllColumnsShowFocus(bool enable)
{
    m_allColumnsShowFocus = enable;
    viewport()->update();
}

void ResultView::sortByColumn(int column, Qt::SortOrder order)
{
    // With the header's signal blocked, the sort runs once, through the call below, and it runs
    // even when the indicator already stands at this column and order.
    const QSignalBlocker blocker(m_header);
    m_header->setSortIndicator(column, order);
    sortModel(column, order);
}

// Leaves two notes for layOutRowsNow(), which reads them when the model reports its new layout
// from within sort(): the screen line to keep the current row on, and whether the rows are just
// being turned over. With row 40 at the top and row 43 current, the line is 3; it is -1 when the
// current row is out of view or there is none.
void ResultView::sortModel(int column, Qt::SortOrder order)
{
    if (!model())
        return;
    // The model keeps the current row on its line of the file; the view keeps it on its
    // line of the screen, where it is in view.
    const QModelIndex current = currentIndex();
    const RowRange inView = rowsInViewRange();
    m_currentRowLine
        = current.isValid() && current.row() >= inView.first && current.row() < inView.end
        ? current.row() - inView.first
        : -1;
    // The model turns its rows over when the order alone changes: what the view showed at
    // the top becomes the last screenful, and the last one comes to view.
    m_turningOverFromTop = m_currentRowLine < 0 && column == m_sortColumn && order != m_sortOrder
        && firstRowInView() == 0;
    m_sortColumn = column;
    m_sortOrder = order;
    model()->sort(column, order);
    // The notes hold for this sort alone: left set, they would make a later, unrelated layout
    // change move the scroll bar.
    m_currentRowLine = -1;
    m_turningOverFromTop = false;
}

// The vertical bar counts rows, not pixels: at value 7, row 7 is the topmost and is shown from its
// upper edge.
int ResultView::firstRowInView() const
{
    return verticalScrollBar()->value();
}

// Counts whole rows only: a viewport 210 pixels high with rows of 20 gives 10, and the half row
// below is left out. It is at least 1, so that paging still moves on when the viewport is lower
// than a row.
int ResultView::rowsInView() const
{
    return std::max(1, viewport()->height() / m_rowHeight);
}

QRect ResultView::rowRect(int row) const
{
    return QRect(0, (row - firstRowInView()) * m_rowHeight, viewport()->width(), m_rowHeight);
}

// In viewport coordinates, and not clipped: a row above the view gets a negative top, one below it
// a top past the viewport's height.
QRect ResultView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const int x = m_header->sectionViewportPosition(index.column());
    return QRect(x, (index.row() - firstRowInView()) * m_rowHeight,
        m_header->sectionSize(index.column()), m_rowHeight);
}

// Works out which row should be at the top. With row 20 at the top and 10 rows fitting,
// EnsureVisible for row 35 gives 26, so that row 35 becomes the last whole one; for row 25 nothing
// moves. A result before the first row or past the end of the range is fine, since the scroll bar
// clamps the value it is given.
void ResultView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const int first = firstRowInView();
    const int fitting = rowsInView();
    int top = first;
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - fitting + 1;
        break;
    case PositionAtCenter:
        top = row - fitting / 2;
        break;
    case EnsureVisible:
        if (row < first)
            top = row;
        else if (row >= first + fitting)
            top = row - fitting + 1;
        break;
    }
    verticalScrollBar()->setValue(top);
}

QModelIndex ResultView::indexAt(const QPoint &point) const
{
    // A negative y has to be turned away here: integer division rounds towards zero, so -5 / 20
    // would hit the top row.
    if (!model() || point.y() < 0)
        return {};
    // Added in 64 bits, so that the sum cannot overflow before it is compared with the row count.
    const qint64 row = qint64(firstRowInView()) + point.y() / m_rowHeight;
    const int column = m_header->logicalIndexAt(point.x());
    if (row >= model()->rowCount(rootIndex()) || column < 0)
        return {};
    return model()->index(int(row), column, rootIndex());
}

// Finds the row through the model's SearchResults side, and leaves models without one to the base
// class. Say row 5 is current: "a" looks from row 6 on, and a "b" typed soon after looks for "ab"
// from the row just reached, which therefore stays current if it fits. "a" twice looks for "a"
// again from the next row, not for "aa".
void ResultView::keyboardSearch(const QString &search)
{
    const auto *const results = searchResultsOf(model());
    if (!results) {
        QAbstractItemView::keyboardSearch(search);
        return;
    }
    if (search.isEmpty())
        return;
    // Keys typed in quick succession add up to one text, as in any list of the toolkit.
    const bool goingOn
        = m_typedAt.isValid() && m_typedAt.elapsed() < QApplication::keyboardInputInterval();
    m_typed = goingOn ? m_typed + search : search;
    // Restarted at each key, so the limit applies to the pause between two keys and not to the
    // whole text.
    m_typedAt.start();
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    QString wanted = m_typed;
    int from = current.isValid() ? current.row() : 0;
    // The same key again steps on to the next row that starts with it.
    const bool oneKeyAgain
        = std::all_of(wanted.cbegin(), wanted.cend(), [&](QChar c) { return c == wanted.front(); });
    if (oneKeyAgain) {
        wanted = wanted.left(1);
        // This can be one past the last row, when the last row is current; findRowStartingWith()
        // is handed that value as it is.
        if (current.isValid())
            ++from;
    }
    const int row = results->findRowStartingWith(column, wanted, from);
    if (row < 0)
        return;
    const QModelIndex found = model()->index(row, column, rootIndex());
    selectionModel()->setCurrentIndex(
        found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(found);
}

// The order matters: the bar goes to the top and the row height is measured from the new first row
// before layOutRowsNow() works out which rows are in view and how wide their columns must be.
void ResultView::reset()
{
    QAbstractItemView::reset();
    m_typed.clear();
    verticalScrollBar()->setValue(0);
    updateRowHeight();
    // New rows: each column starts again from its header and widens to what it shows,
    // unless the user gave it its width.
    const QScopedValueRollback sizing(m_sizingColumns, true);
    for (int column = 0; column < m_header->count(); ++column) {
        if (!m_columnsSizedByHand.contains(column))
            m_header->resizeSection(column, m_header->sectionSizeHint(column));
    }
    layOutRowsNow();
}

void ResultView::layOutRowsNow()
{
    // The layout that a reset or a sort has scheduled is done now, not after a first paint,
    // so the new rows are painted once, in columns as wide as they need. The last rows are
    // measured too: when the End key or a reverse brings them, they are laid out already
    // and the columns stand still.
    executeDelayedItemsLayout();
    if (m_currentRowLine >= 0 && currentIndex().isValid())
        verticalScrollBar()->setValue(currentIndex().row() - m_currentRowLine);
    // Measured after the scroll above, so that the range in view is the final one.
    if (model())
        widenColumnsToRows({rowsInViewRange(), lastRowsBeyondView()});
    // Rows turned over from the top leave as last the screenful just shown: it is drawn.
    m_lastRowsToDrawAhead = !m_turningOverFromTop;
    viewport()->update();
}

// The rows that scrolling to the end would show, less those already in view. With 1000 rows, 10
// whole ones in view and row 0 at the top, this is [989, 1000), the extra row being the one that
// may show in part. With 15 rows it is [11, 15), and with 8 it is empty.
ResultView::RowRange ResultView::lastRowsBeyondView() const
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    return {std::max(rowsInViewRange().end, rows - rowsInView() - 1), rows};
}

// Paints the last rows into an image that is then thrown away. Format, pixel ratio and render
// hints are those of the paint that asked for it, so that the cells are drawn under the same
// conditions as on screen. It runs from the event queue, by which time the model may have been
// taken away, hence the check.
void ResultView::drawLastRowsAhead(QImage::Format format, qreal pixelRatio, int renderHints)
{
    if (!model())
        return;
    // One row of scratch: the cells are drawn for what the delegate keeps of them.
    QImage scratch(QSize(viewport()->width(), m_rowHeight) * pixelRatio, format);
    // The image is null when the viewport has no width or the memory could not be had.
    if (scratch.isNull())
        return;
    scratch.setDevicePixelRatio(pixelRatio);
    QPainter painter(&scratch);
    painter.setRenderHints(QPainter::RenderHints(renderHints));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const bool active = isActiveWindow();
    const RowRange last = lastRowsBeyondView();
    for (int row = last.first; row < last.end; ++row) {
        for (int column = 0; column < model()->columnCount(rootIndex()); ++column) {
            const QModelIndex index = model()->index(row, column, rootIndex());
            QStyleOptionViewItem cell = cellOption(option, index, active);
            // The cell's own place is far below the viewport; moved to the top it falls within the
            // one-row image, keeping its x and width.
            cell.rect.moveTop(0);
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }
    }
}

// Row -1 stands for no current row, so MoveDown then goes to row 0, as do the up and page moves.
// Steps past either end are left to the clamp in the last line: up from row 0 gives -1 and stays
// on 0. Left and right scroll sideways and keep the current index, since selection goes by whole
// rows.
QModelIndex ResultView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    if (!model())
        return {};
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    int row = current.isValid() ? current.row() : -1;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = row < 0 ? 0 : row - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = row + 1;
        break;
    case MovePageUp:
        row = row < 0 ? 0 : row - rowsInView();
        break;
    case MovePageDown:
        row = row < 0 ? 0 : row + rowsInView();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        horizontalScrollBar()->triggerAction(cursorAction == MoveLeft
                ? QAbstractSlider::SliderSingleStepSub
                : QAbstractSlider::SliderSingleStepAdd);
        return current;
    }
    return model()->index(std::clamp(row, 0, rows - 1), column, rootIndex());
}

int ResultView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

// In pixels, unlike the scroll bar's value, to match horizontalOffset().
int ResultView::verticalOffset() const
{
    return firstRowInView() * m_rowHeight;
}

bool ResultView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

// Takes whole rows, whatever columns the rectangle spans. With rows of 20 pixels and row 5 at the
// top, a rectangle from y 10 to y 49 selects rows 5 to 7. The clamps keep a rectangle that reaches
// past the rows on existing ones.
void ResultView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!model())
        return;
    const int rows = model()->rowCount(rootIndex());
    const int columns = model()->columnCount(rootIndex());
    if (rows == 0 || columns == 0)
        return;
    const QRect area = rect.normalized();
    const int first = std::clamp(firstRowInView() + area.top() / m_rowHeight, 0, rows - 1);
    const int last = std::clamp(firstRowInView() + area.bottom() / m_rowHeight, 0, rows - 1);
    const QItemSelection selection(
        model()->index(first, 0, rootIndex()), model()->index(last, columns - 1, rootIndex()));
    selectionModel()->select(selection, command);
}

// Each range is cut to the rows about the view first, so a selection of the whole list costs no
// more than one screenful and its pixel positions stay small. Bands span the full viewport because
// whole rows are selected.
QRegion ResultView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int first = firstRowInView();
    const int last = first + rowsInView() + 1;
    for (const QItemSelectionRange &range : selection) {
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (top <= bottom)
            region += QRect(0, (top - first) * m_rowHeight, viewport()->width(),
                (bottom - top + 1) * m_rowHeight);
    }
    return region;
}

void ResultView::updateGeometries()
{
    const int headerHeight = m_header->sizeHint().height();
    // Setting the margins lays out the scroll bars again, which repaints them even when
    // nothing moved: only a new header height needs it.
    if (viewportMargins().top() != headerHeight)
        setViewportMargins(0, headerHeight, 0, 0);
    // Read only after the margin is set, since the margin moves the viewport; the header then
    // fills the strip above it.
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    // Has to come before the header's length is read for the horizontal range below.
    m_header->layOutSections();

    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(rowsInView());
    // The greatest value leaves the last whole row at the bottom: 100 rows with 10 in view give
    // 90, which shows rows 90 to 99. A list that fits gives 0.
    verticalScrollBar()->setRange(0, std::max(0, rows - rowsInView()));
    horizontalScrollBar()->setSingleStep(std::max(1, m_rowHeight));
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setRange(0, std::max(0, m_header->length() - area.width()));
    // A smaller range may have pulled the bar's value back, and the header must stay in step with
    // the cells.
    m_header->setOffset(horizontalScrollBar()->value());
    QAbstractItemView::updateGeometries();
}

// Nothing is shifted on screen: cell positions come from the scroll bars, so a full repaint draws
// them in place. Columns are widened first, so that rows scrolled into view are painted at their
// final width.
void ResultView::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dy);
    if (dx != 0)
        m_header->setOffset(horizontalScrollBar()->value());
    widenColumnsToRowsInView();
    viewport()->update();
}

void ResultView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    if (!model())
        return;
    const int rows = model()->rowCount(rootIndex());
    const int columns = model()->columnCount(rootIndex());
    // Only rows that the exposed rectangle touches are visited: with row 30 at the top and rows of
    // 20 pixels, y 45 to 99 means rows 32 to 34. In an empty model the last row is -1 and the loop
    // does not run.
    const int first = firstRowInView() + event->rect().top() / m_rowHeight;
    const int last = std::min(rows - 1, firstRowInView() + event->rect().bottom() / m_rowHeight);
    const QModelIndex current = currentIndex();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const bool active = isActiveWindow();
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model()->index(row, column, rootIndex());
            const QStyleOptionViewItem cell = cellOption(option, index, active);
            if (!cell.rect.intersects(event->rect()))
                continue;
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }
        // Drawn after the row's cells, which would otherwise paint over it. The frame starts at
        // minus the horizontal offset and is as long as the header, so it scrolls along with the
        // columns.
        if (m_allColumnsShowFocus && hasFocus() && current.isValid() && current.row() == row) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = QRect(-horizontalOffset(), (row - firstRowInView()) * m_rowHeight,
                m_header->length(), m_rowHeight);
            focus.backgroundColor = palette().color(
                selectionModel()->isSelected(current) ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
    // A new order's last screenful, which the End key or a second click on the header
    // brings, is drawn off screen once this paint is shown: its cells are ready by then.
    const QPaintDevice *device = painter.paintEngine()->paintDevice();
    // The flag is taken last, once the device is known to be an image, so it stays set until such
    // a paint comes and then asks for the drawing once.
    if (device && device->devType() == QInternal::Image
        && std::exchange(m_lastRowsToDrawAhead, false)) {
        const QImage::Format format = static_cast<const QImage *>(device)->format();
        const qreal ratio = device->devicePixelRatioF();
        const int hints = int(painter.renderHints());
        // Queued, so that it runs after this paint has returned; with the view as context, the
        // call is dropped if the view is destroyed first.
        QMetaObject::invokeMethod(
            this, [=] { drawLastRowsAhead(format, ratio, hints); }, Qt::QueuedConnection);
    }
}

// Works on a copy, as the caller uses one base option for all its cells. The focus state is
// cleared explicitly because the base option carries it whenever the view has focus, which would
// otherwise mark every cell.
QStyleOptionViewItem ResultView::cellOption(
    const QStyleOptionViewItem &base, const QModelIndex &index, bool active) const
{
    QStyleOptionViewItem cell = base;
    cell.rect = visualRect(index);
    if (selectionModel() && selectionModel()->isSelected(index))
        cell.state |= QStyle::State_Selected;
    if (!active)
        cell.palette.setCurrentColorGroup(QPalette::Inactive);
    if (!m_allColumnsShowFocus && hasFocus() && index == currentIndex())
        cell.state |= QStyle::State_HasFocus;
    else
        cell.state &= ~QStyle::State_HasFocus;
    return cell;
}

bool ResultView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // The height comes first, since the geometry derives the scroll range and page step from
        // it.
        updateRowHeight();
        updateGeometries();
        break;
    default:
        break;
    }
    return QAbstractItemView::event(event);
}

bool ResultView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !model())
        return QAbstractItemView::viewportEvent(event);
    // The whole text of a cell that does not fit, and nothing for one that does.
    auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    QString tip;
    if (index.isValid()) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
        const QString shown = index.data(Qt::DisplayRole).toString();
        // A text that the model itself cut ends in "…" and may well fit its column, so the width
        // alone would not tell that there is more to show.
        if (needed > option.rect.width() || shown.endsWith(QChar(0x2026)))
            tip = index.data(Qt::ToolTipRole).toString();
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // Given the cell's rectangle, the tip goes away once the mouse leaves that cell.
        QToolTip::showText(
            help->globalPos(), toolTipText(tip, help->globalPos()), viewport(), visualRect(index));
    }
    return true;
}

// In single selection, Ctrl and a click on the selected row would ask to deselect it; the answer
// here selects it again. Other commands pass through, including one that moves the current row and
// selects nothing, which currentChanged() makes good.
QItemSelectionModel::SelectionFlags ResultView::selectionCommand(
    const QModelIndex &index, const QEvent *event) const
{
    const QItemSelectionModel::SelectionFlags flags
        = QAbstractItemView::selectionCommand(index, event);
    // One row is selected, and it is the current one: no way to unselect it, or to move
    // the current row without the selection.
    if (selectionMode() == SingleSelection && index.isValid()
        && (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return flags;
}

void ResultView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // Keeps the selection on the current row however that row was set; the check avoids selecting
    // again what already is.
    if (current.isValid() && selectionMode() == SingleSelection
        && !selectionModel()->isRowSelected(current.row(), current.parent()))
        selectionModel()->select(
            current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ResultViewAccessible::announceCurrent(this, current);
}

void ResultView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    ResultViewAccessible::announceSelection(this, selected, deselected);
}

QSize ResultView::viewportSizeHint() const
{
    return QSize(m_header->length(), m_rowHeight * 8);
}

// One height serves all rows, taken from the font and the first cell of row 0, so no other row is
// measured. It is at least 1 because positions are divided by it.
void ResultView::updateRowHeight()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int height = fontMetrics().height() + 2;
    if (model() && model()->rowCount(rootIndex()) > 0) {
        const QModelIndex first = model()->index(0, 0, rootIndex());
        height = std::max(height, itemDelegateForIndex(first)->sizeHint(option, first).height());
    }
    m_rowHeight = std::max(1, height);
}

// Half-open, with one row more than fits whole for the one cut off at the bottom: row 20 at the
// top and 10 fitting give [20, 31). Both ends are held to the row count, so a scroll value left
// from a longer list gives an empty range.
ResultView::RowRange ResultView::rowsInViewRange() const
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    return {std::min(rows, firstRowInView()), std::min(rows, firstRowInView() + rowsInView() + 1)};
}

void ResultView::widenColumnsToRowsInView()
{
    widenColumnsToRows({rowsInViewRange()});
}

// Grows columns and never narrows them, so they do not jump about while scrolling. Resizing can
// set off updateGeometries() and, through the scroll bars, this method again; the rollback
// restores the value found, so an inner call does not end the outer one's mark.
void ResultView::widenColumnsToRows(std::initializer_list<RowRange> ranges)
{
    if (!model())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QScopedValueRollback sizing(m_sizingColumns, true);
    const int widest = widestColumn();
    for (int column = 0; column < model()->columnCount(rootIndex()); ++column) {
        if (m_columnsSizedByHand.contains(column))
            continue;
        int width = 0;
        for (const RowRange &range : ranges) {
            for (int row = range.first; row < range.end; ++row) {
                const QModelIndex index = model()->index(row, column, rootIndex());
                width
                    = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
            }
        }
        // A very long text is cut rather than push the other column and the header's
        // labels out of sight.
        width = std::max(std::min(width, widest), m_header->sectionSizeHint(column));
        if (width > m_header->sectionSize(column))
            m_header->resizeSection(column, width);
    }
}

int ResultView::widestColumn() const
{
    // The viewport's width, known from the view's own size before it is first shown, less
    // the vertical scroll bar's where the rows need it.
    const QSize room = maximumViewportSize();
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    // The product is taken in 64 bits, as a long list's height in pixels can exceed an int. In a
    // room 600 high with rows of 20, 29 rows need no bar and 30 do, because one row's height is
    // held back.
    const bool scrolling = qint64(rows) * m_rowHeight > room.height() - m_rowHeight;
    return std::max(1, room.width() - (scrolling ? verticalScrollBar()->sizeHint().width() : 0));
}
