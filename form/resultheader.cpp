// SPDX-License-Identifier: MIT
#include "resultheader.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeaderV2>

// Leaves sections wholly in or out of view to QHeaderView; for one partly in view, draws the
// background over the whole section but fits label and sort arrow to the visible part.
ResultHeader::ResultHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{ }

void ResultHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QRect seen = rect.intersected(viewport()->rect());
    if (seen.isEmpty() || seen == rect) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The section whole, as the style draws a header, and its label and sort mark in the
    // part in view.
    QStyleOptionHeaderV2 section;
    initStyleOption(&section);
    initStyleOptionForIndex(&section, logicalIndex);
    // Set after initStyleOption(), which fills in the whole header's rectangle.
    section.rect = rect;
    QStyle *style = this->style();
    painter->save();
    // Intersecting keeps whatever clip the painter already has.
    painter->setClipRect(rect, Qt::IntersectClip);
    style->drawControl(QStyle::CE_HeaderSection, &section, painter, this);
    QStyleOptionHeaderV2 inView = section;
    // The style places label and arrow within this: a section from -100, 300 wide, in a 150 wide
    // viewport gives 0 to 149.
    inView.rect = seen;
    QStyleOptionHeaderV2 part = inView;
    part.rect = style->subElementRect(QStyle::SE_HeaderLabel, &inView, this);
    if (part.rect.isValid())
        style->drawControl(QStyle::CE_HeaderLabel, &part, painter, this);
    if (section.sortIndicator != QStyleOptionHeader::None) {
        part.rect = style->subElementRect(QStyle::SE_HeaderArrow, &inView, this);
        style->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &part, painter, this);
    }
    painter->restore();
}
