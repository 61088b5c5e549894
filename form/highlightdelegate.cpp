// SPDX-License-Identifier: MIT
#include "highlightdelegate.h"

#include "resultmodel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

HighlightDelegate::HighlightDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

QList<QPair<int, int>> HighlightDelegate::boldRuns(const QString &text, const QString &term)
{
    QList<QPair<int, int>> runs;
    if (term.isEmpty())
        return runs;
    for (qsizetype at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.size()))
        runs.append({int(at), int(term.size())});
    return runs;
}

namespace {

// Where the term of the search that filled the list stands in a cell's text.
QList<QPair<int, int>> boldRunsOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const ResultModel *>(index.model());
    if (!model)
        return {};
    return HighlightDelegate::boldRuns(index.data(Qt::DisplayRole).toString(), model->term());
}

// The text on one line with its runs in bold, as a cell draws it.
void layOutWithBoldRuns(QTextLayout &layout, const QList<QPair<int, int>> &runs)
{
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const auto &[start, length] : runs)
        formats.append({start, length, bold});
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
}

int textMargin(const QWidget *widget)
{
    QStyle *style = widget ? widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

} // namespace

QSize HighlightDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QList<QPair<int, int>> runs = boldRunsOf(index);
    if (runs.isEmpty())
        return size;
    // Bold letters are wider than the plain ones the style measures.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    QTextLayout layout(cell.text, cell.font, option.widget);
    layOutWithBoldRuns(layout, runs);
    const int drawn = int(std::ceil(layout.lineAt(0).naturalTextWidth()));
    size.setWidth(std::max(size.width(), drawn + 2 * textMargin(option.widget)));
    return size;
}

void HighlightDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QList<QPair<int, int>> runs = boldRunsOf(index);
    if (runs.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell without its text, as the style draws it, then the text with its bold runs.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString shown = cell.text;
    cell.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    const int margin = textMargin(widget);
    QTextLayout layout(shown, cell.font, painter->device());
    layOutWithBoldRuns(layout, runs);
    const QTextLine line = layout.lineAt(0);

    painter->save();
    const bool selected = cell.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = cell.state & QStyle::State_Enabled
        ? (cell.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive)
        : QPalette::Disabled;
    painter->setPen(
        cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(area);
    const QPointF at(area.left() + margin, area.top() + (area.height() - line.height()) / 2);
    layout.draw(painter, at);
    painter->restore();
}
