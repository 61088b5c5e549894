// SPDX-License-Identifier: MIT
#ifndef HIGHLIGHTDELEGATE_H
#define HIGHLIGHTDELEGATE_H

#include <QList>
#include <QPair>
#include <QStyledItemDelegate>

// Draws each cell with the parts that equal the term of the search in bold, so the match
// shows at a glance. Only the drawing changes: the cell's text stays plain.
class HighlightDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit HighlightDelegate(QObject *parent = nullptr);

    // Where `term` stands in `text`: every occurrence, as (start, length), none
    // overlapping; none for an empty term.
    static QList<QPair<int, int>> boldRuns(const QString &text, const QString &term);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
};

#endif // HIGHLIGHTDELEGATE_H
