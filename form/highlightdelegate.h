// SPDX-License-Identifier: MIT
#ifndef HIGHLIGHTDELEGATE_H
#define HIGHLIGHTDELEGATE_H

#include "cellimagecache.h"

#include <QFont>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

class QPainter;
class QTextLayout;
class QTextLine;
class SearchResults;

// Draws each cell with the parts that equal the term of the search in bold, so the match
// shows at a glance. Only the drawing changes: the cell's text stays plain.
//
// Shaping a text costs far more than drawing it, and a cell in view is measured and drawn
// again and again: each text is laid out once and kept while the font and the term stay,
// and so is the text cut with "…" to the width of its cell, where it does not fit.
// A plain cell on the view's plain ground is drawn once onto an image, which later paints
// copy.
class HighlightDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit HighlightDelegate(QObject *parent = nullptr);
    ~HighlightDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

private:
    // Reaches shownText(): highlightdelegate_testing.h.
    friend struct HighlightDelegateTesting;
    // The text a cell of `option`'s size shows: whole, or cut to fit with "…" at the end.
    QString shownText(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // A text laid out whole, and as last cut to fit a room of some width.
    struct KeptText
    {
        std::unique_ptr<QTextLayout> whole;
        std::unique_ptr<QTextLayout> cut;
        int cutTo = -1;
    };
    // The cell's text on one line, its matches in bold; `cell` as initStyleOption() left it.
    KeptText &laidOut(const QStyleOptionViewItem &cell, const QModelIndex &index) const;
    // What of `kept` is drawn in a room of `width`: the whole text where it fits, else the
    // text cut as the cell's elide mode cuts it, its bold parts kept up to the cut.
    const QTextLayout &fitted(
        KeptText &kept, const QStyleOptionViewItem &cell, int width, int widthToCellEnd) const;
    // Where drawText() puts the text of `cell`, the style placing it in `area`.
    static QRect textRoom(const QStyleOptionViewItem &cell, const QRect &area);
    // What the style adds around a cell's text, measured once for each font.
    QSize stylePadding(const QStyleOptionViewItem &cell) const;
    // What the style makes of a cell of one size and state, found once by asking it.
    struct CellShape
    {
        // The style gives the cell's text the same room whatever the text: then the text
        // can be drawn here, in `room`, at this place from the cell's top left.
        bool roomIgnoresText = false;
        QRect room;
        // Without its text, the cell is left as it was: the style need not be asked to
        // draw it.
        bool panelIsBlank = false;
        // The palette role its text is drawn in.
        QPalette::ColorRole textRole = QPalette::Text;
    };
    const CellShape &shapeOf(const QStyleOptionViewItem &cell) const;
    // Where the style places the text of `cell`, of `shape`.
    static QRect textArea(const QStyleOptionViewItem &cell, const CellShape &shape);
    // The cell's text, laid out in `kept`, drawn in `area` as the style places it.
    void drawText(QPainter *painter, const QStyleOptionViewItem &cell, KeptText &kept,
        const CellShape &shape, const QRect &area) const;
    // The cell of `shape`, whose panel draws nothing, drawn onto an image as it would be
    // drawn by `painter`; null where an image could not stand for it.
    const QImage *imageOf(QPainter *painter, const QStyleOptionViewItem &cell, KeptText &kept,
        const CellShape &shape) const;

    // What the kept layouts were made with: they hold while it stays the same.
    struct LayoutBasis
    {
        QFont font;
        QString term;
        const QStyle *style = nullptr;
        qreal pixelRatio = 0;

        bool operator==(const LayoutBasis &other) const
        {
            return style == other.style && pixelRatio == other.pixelRatio && term == other.term
                && font == other.font;
        }
    };

    static LayoutBasis basisOf(
        const QFont &font, const SearchResults *model, const QWidget *widget);
    // The size of a cell whose text is laid out on `line`, with the style's `padding`.
    static QSize measured(const QTextLine &line, const QSize &padding, const QWidget *widget);

    mutable std::unordered_map<QString, KeptText> m_layouts;
    mutable LayoutBasis m_basis;
    mutable QSize m_padding;
    mutable std::map<std::tuple<int, int, uint>, CellShape> m_shapes; // by size and state
    mutable CellImageCache m_images;
};

#endif // HIGHLIGHTDELEGATE_H
