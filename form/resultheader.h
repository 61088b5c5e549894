// SPDX-License-Identifier: MIT
#ifndef RESULTHEADER_H
#define RESULTHEADER_H

#include <QHeaderView>

// The list's header: a section wider than the view, or scrolled partly out of it, shows
// its label and sort mark in the part the user sees, not about its middle out of sight.
class ResultHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit ResultHeader(QWidget *parent = nullptr);

    // Places the sections and the scroll bar again, now: the view has just moved it.
    void layOutSections() { updateGeometries(); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

#endif // RESULTHEADER_H
