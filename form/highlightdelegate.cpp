// SPDX-License-Identifier: MIT
#include "highlightdelegate.h"

#include "occurrences.h"
#include "searchresults.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

HighlightDelegate::HighlightDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

HighlightDelegate::~HighlightDelegate() = default;

namespace {

// Past this many texts the kept layouts start afresh: a view shows a few dozen at once.
constexpr size_t MaxLayouts = 2048;

QStyle *styleOf(const QWidget *widget)
{
    return widget ? widget->style() : QApplication::style();
}

qreal pixelRatioOf(const QWidget *widget)
{
    return widget ? widget->devicePixelRatioF() : 1.0;
}

// The room the style leaves on either side of a cell's text.
int textMargin(const QWidget *widget)
{
    return styleOf(widget)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

// `text` on one line, as a cell's text is laid out, with `runs` in bold.
std::unique_ptr<QTextLayout> layOut(const QString &text, const QFont &font,
    const QList<QPair<int, int>> &runs, const QWidget *widget)
{
    auto layout = std::make_unique<QTextLayout>(text, font, widget);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const auto &[start, length] : runs)
        formats.append({start, length, bold});
    layout->setFormats(formats);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine().setLineWidth(1e6);
    layout->endLayout();
    return layout;
}

// `whole`, a text with bold runs, cut to `width` with "…" after the last character that
// fits, its runs kept up to the cut.
std::unique_ptr<QTextLayout> cutToWidth(const QTextLayout &whole, int width, const QWidget *widget)
{
    const QString mark(QChar(0x2026));
    const QTextLine line = whole.lineAt(0);
    const qreal markWidth = QFontMetricsF(whole.font(), widget).horizontalAdvance(mark);
    int end = line.xToCursor(width - markWidth, QTextLine::CursorBetweenCharacters);
    for (;;) {
        QList<QPair<int, int>> runs;
        for (const QTextLayout::FormatRange &range : whole.formats()) {
            if (range.start < end)
                runs.append({range.start, std::min(range.length, end - range.start)});
        }
        auto cut = layOut(whole.text().left(end) + mark, whole.font(), runs, widget);
        // Bold letters and kerning may make the cut a little wider than its start was.
        if (end == 0 || cut->lineAt(0).naturalTextWidth() <= width)
            return cut;
        end = whole.previousCursorPosition(end);
    }
}

// Whether nothing at all is drawn on `image`, an image of premultiplied pixels.
bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (std::any_of(line, line + image.width(), [](QRgb pixel) { return pixel != 0; }))
            return false;
    }
    return true;
}

// The palette role in which `style` draws the text of `cell`, a cell at the origin: most
// styles draw a selected text in the highlighted text colour, some (over a pale selection)
// in the plain one. Found by drawing a cell whose text colours are red and green, all
// others grey; the text may be blended into what is under it.
QPalette::ColorRole textRoleOf(const QStyle *style, QStyleOptionViewItem cell)
{
    if (!(cell.state & QStyle::State_Selected))
        return QPalette::Text;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto colorGroup = QPalette::ColorGroup(group);
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            cell.palette.setColor(colorGroup, QPalette::ColorRole(role), Qt::gray);
        cell.palette.setColor(colorGroup, QPalette::Text, Qt::red);
        cell.palette.setColor(colorGroup, QPalette::HighlightedText, Qt::green);
    }
    cell.font.setStyleStrategy(QFont::NoAntialias);
    cell.text = QString(16, u'W');
    QImage drawn(cell.rect.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        style->drawControl(QStyle::CE_ItemViewItem, &cell, &painter, cell.widget);
    }
    qsizetype plainPixels = 0;
    qsizetype highlightedPixels = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        for (const QRgb *pixel = line; pixel != line + drawn.width(); ++pixel) {
            plainPixels += qRed(*pixel) - qGreen(*pixel) > 96;
            highlightedPixels += qGreen(*pixel) - qRed(*pixel) > 96;
        }
    }
    return plainPixels > highlightedPixels ? QPalette::Text : QPalette::HighlightedText;
}

// The colour the style draws a cell's text in, in the role `textRole` that the style
// gives a cell of its state.
QColor textColor(const QStyleOptionViewItem &cell, QPalette::ColorRole textRole)
{
    const QPalette::ColorGroup group = cell.state & QStyle::State_Enabled
        ? (cell.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive)
        : QPalette::Disabled;
    if (!(cell.state & QStyle::State_Selected))
        return cell.palette.color(group, QPalette::Text);
    // A pale selection shows the text as the active window shows it.
    if (textRole == QPalette::Text)
        return cell.palette.color(QPalette::Active, QPalette::Text);
    return cell.palette.color(group, QPalette::HighlightedText);
}

// The one colour under the cells of `widget`, an item view, where it is one: its viewport
// fills itself with it before any cell is drawn.
std::optional<QColor> groundOf(const QWidget *widget)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(widget);
    const QWidget *viewport = view ? view->viewport() : nullptr;
    if (!viewport || !viewport->autoFillBackground())
        return std::nullopt;
    const QBrush &ground = viewport->palette().brush(viewport->backgroundRole());
    if (ground.style() != Qt::SolidPattern || !ground.isOpaque())
        return std::nullopt;
    return ground.color();
}

// The whole number of device pixels to a pixel of `painter`, which must draw on an image
// of the raster engine at whole pixels; 0 where it does not.
int wholePixelRatioOf(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || engine->type() != QPaintEngine::Raster
        || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return 0;
    const QTransform toDevice = painter.deviceTransform();
    const qreal scale = toDevice.m11();
    const auto whole = [](qreal value) { return value == std::round(value); };
    if (toDevice.type() > QTransform::TxScale || toDevice.m22() != scale || scale < 1
        || !whole(scale) || !whole(toDevice.dx()) || !whole(toDevice.dy()))
        return 0;
    return int(scale);
}

} // namespace

HighlightDelegate::LayoutBasis HighlightDelegate::basisOf(
    const QFont &font, const SearchResults *model, const QWidget *widget)
{
    return {font, model ? model->term() : QString(), styleOf(widget), pixelRatioOf(widget)};
}

HighlightDelegate::KeptText &HighlightDelegate::laidOut(
    const QStyleOptionViewItem &cell, const QModelIndex &index) const
{
    const QWidget *widget = cell.widget;
    LayoutBasis basis = basisOf(cell.font, searchResultsOf(index.model()), widget);
    if (!(basis == m_basis) || m_layouts.size() >= MaxLayouts) {
        m_layouts.clear();
        m_basis = std::move(basis);
        m_padding = QSize();
        m_shapes.clear();
        m_images.clear();
    }
    KeptText &kept = m_layouts[cell.text];
    if (!kept.whole)
        kept.whole = layOut(cell.text, cell.font, occurrences(cell.text, m_basis.term), widget);
    return kept;
}

const QTextLayout &HighlightDelegate::fitted(
    KeptText &kept, const QStyleOptionViewItem &cell, int width, int widthToCellEnd) const
{
    const QTextLayout &whole = *kept.whole;
    const bool bold = !whole.formats().isEmpty();
    // A plain text is cut where the style cuts it; a bold one, a little wider than its
    // plain letters, may reach into the margin, up to the cell's end.
    if (whole.lineAt(0).naturalTextWidth() <= (bold ? widthToCellEnd : width)
        || (bold && cell.textElideMode != Qt::ElideRight))
        return whole;
    if (!kept.cut || kept.cutTo != width) {
        kept.cut = bold ? cutToWidth(whole, width, cell.widget)
                        : layOut(QFontMetrics(cell.font, cell.widget)
                                     .elidedText(cell.text, cell.textElideMode, width),
                            cell.font, {}, cell.widget);
        kept.cutTo = width;
    }
    return *kept.cut;
}

QString HighlightDelegate::shownText(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.text.isEmpty())
        return {};
    const QRect room = textRoom(cell, textArea(cell, shapeOf(cell)));
    return fitted(laidOut(cell, index), cell, room.width(), cell.rect.right() + 1 - room.left())
        .text();
}

QRect HighlightDelegate::textArea(const QStyleOptionViewItem &cell, const CellShape &shape)
{
    if (shape.roomIgnoresText)
        return shape.room.translated(cell.rect.topLeft());
    return styleOf(cell.widget)->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
}

QRect HighlightDelegate::textRoom(const QStyleOptionViewItem &cell, const QRect &area)
{
    const int margin = textMargin(cell.widget);
    return area.adjusted(margin, 0, -margin, 0);
}

QSize HighlightDelegate::stylePadding(const QStyleOptionViewItem &cell) const
{
    if (m_padding.isValid())
        return m_padding;
    QStyleOptionViewItem probe = cell;
    probe.text = QStringLiteral("x");
    const QSize styled
        = styleOf(cell.widget)->sizeFromContents(QStyle::CT_ItemViewItem, &probe, {}, cell.widget);
    const std::unique_ptr<QTextLayout> plain = layOut(probe.text, cell.font, {}, cell.widget);
    const QTextLine line = plain->lineAt(0);
    m_padding = styled
        - QSize(int(std::ceil(line.naturalTextWidth())) + 2 * textMargin(cell.widget),
            int(std::ceil(line.height())));
    return m_padding;
}

const HighlightDelegate::CellShape &HighlightDelegate::shapeOf(
    const QStyleOptionViewItem &cell) const
{
    const auto key = std::make_tuple(cell.rect.width(), cell.rect.height(), uint(cell.state));
    const auto known = m_shapes.find(key);
    if (known != m_shapes.end())
        return known->second;
    const QStyle *style = styleOf(cell.widget);
    QStyleOptionViewItem probe = cell;
    probe.rect.moveTopLeft(QPoint(0, 0));
    const auto roomFor = [&](const QString &text) {
        probe.text = text;
        return style->subElementRect(QStyle::SE_ItemViewItemText, &probe, cell.widget);
    };
    CellShape shape;
    shape.room = roomFor(QString());
    shape.roomIgnoresText
        = shape.room == roomFor(QStringLiteral("x")) && shape.room == roomFor(QString(64, u'W'));
    // Drawn on nothing, a blank panel leaves nothing.
    probe.text.clear();
    const qreal ratio = pixelRatioOf(cell.widget);
    QImage drawn(probe.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        style->drawControl(QStyle::CE_ItemViewItem, &probe, &painter, cell.widget);
    }
    shape.panelIsBlank = isBlank(drawn);
    shape.textRole = textRoleOf(style, probe);
    return m_shapes.emplace(key, shape).first->second;
}

QSize HighlightDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The list measures the rows in view at each sort and scroll. Its model gives a cell
    // a text and nothing else that a style shows: a text kept for the view's font needs
    // no style option made for it.
    const SearchResults *model = searchResultsOf(index.model());
    if (model && m_padding.isValid() && basisOf(option.font, model, option.widget) == m_basis) {
        const auto kept = m_layouts.find(index.data(Qt::DisplayRole).toString());
        if (kept != m_layouts.end())
            return measured(kept->second.whole->lineAt(0), m_padding, option.widget);
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.text.isEmpty())
        return styleOf(cell.widget)
            ->sizeFromContents(QStyle::CT_ItemViewItem, &cell, {}, cell.widget);
    return measured(laidOut(cell, index).whole->lineAt(0), stylePadding(cell), cell.widget);
}

QSize HighlightDelegate::measured(
    const QTextLine &line, const QSize &padding, const QWidget *widget)
{
    // As the style measures the text, with the bold parts as wide as they are drawn.
    return QSize(int(std::ceil(line.naturalTextWidth())) + 2 * textMargin(widget),
               int(std::ceil(line.height())))
        + padding;
}

void HighlightDelegate::drawText(QPainter *painter, const QStyleOptionViewItem &cell,
    KeptText &kept, const CellShape &shape, const QRect &area) const
{
    const QRect room = textRoom(cell, area);
    const int lineHeight = int(kept.whole->lineAt(0).height());
    const QPoint at(room.left(), room.top() + (room.height() - lineHeight) / 2);
    painter->save();
    painter->setPen(textColor(cell, shape.textRole));
    // As the style clips: to the cell, so that bold text wider than the room stays whole.
    painter->setClipRect(cell.rect);
    fitted(kept, cell, room.width(), cell.rect.right() + 1 - room.left()).draw(painter, at);
    painter->restore();
}

const QImage *HighlightDelegate::imageOf(QPainter *painter, const QStyleOptionViewItem &cell,
    KeptText &kept, const CellShape &shape) const
{
    const int ratio = wholePixelRatioOf(*painter);
    if (ratio == 0 || !CellImageCache::takes(cell.rect.size() * ratio))
        return nullptr;
    const std::optional<QColor> ground = groundOf(cell.widget);
    if (!ground)
        return nullptr;
    const QImage::Format format
        = static_cast<const QImage *>(painter->paintEngine()->paintDevice())->format();
    CellImageCache::Key key {cell.text, cell.rect.size(), uint(cell.state),
        textColor(cell, shape.textRole).rgba(), ground->rgba(), format, ratio,
        int(painter->renderHints())};
    if (const QImage *kept = m_images.find(key))
        return kept;
    // The cell as the view would show it, on its ground, with its top left at the image's.
    QImage image(cell.rect.size() * ratio, format);
    image.setDevicePixelRatio(ratio);
    image.fill(*ground);
    {
        QPainter onImage(&image);
        onImage.setRenderHints(painter->renderHints());
        QStyleOptionViewItem atOrigin = cell;
        atOrigin.rect.moveTopLeft(QPoint(0, 0));
        drawText(&onImage, atOrigin, kept, shape, shape.room);
    }
    return &m_images.keep(std::move(key), std::move(image));
}

void HighlightDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.text.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    KeptText &kept = laidOut(cell, index);
    const bool bold = !kept.whole->formats().isEmpty();
    const CellShape &shape = shapeOf(cell);
    // A style that fits a cell's room to its text draws a plain one best itself.
    if (!bold && !shape.roomIgnoresText) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (shape.roomIgnoresText && shape.panelIsBlank) {
        if (const QImage *image = imageOf(painter, cell, kept, shape)) {
            painter->drawImage(cell.rect.topLeft(), *image);
            return;
        }
    }
    // The cell without its text, as the style draws it, then the text where the style puts
    // it, from the layout kept for it. A style that fits the room to the text lays out the
    // cell with its text, drawn in no colour.
    const QWidget *widget = cell.widget;
    QStyle *style = styleOf(widget);
    if (shape.roomIgnoresText) {
        if (!shape.panelIsBlank) {
            QStyleOptionViewItem panel = cell;
            panel.text.clear();
            style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);
        }
    } else {
        QStyleOptionViewItem panel = cell;
        panel.palette.setColor(QPalette::Text, Qt::transparent);
        panel.palette.setColor(QPalette::HighlightedText, Qt::transparent);
        style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);
    }
    drawText(painter, cell, kept, shape, textArea(cell, shape));
}
