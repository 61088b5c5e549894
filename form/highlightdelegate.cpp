// SPDX-License-Identifier: MIT
#include "highlightdelegate.h"

#include "resultmodel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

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

void HighlightDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ResultModel *>(index.model());
    const QString text = index.data(Qt::DisplayRole).toString();
    const QList<QPair<int, int>> runs
        = model ? boldRuns(text, model->term()) : QList<QPair<int, int>>();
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
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QTextLayout layout(shown, cell.font, painter->device());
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
