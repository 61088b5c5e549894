// SPDX-License-Identifier: MIT
#include "artwork.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>

namespace {

const QColor badgeBlue(102, 153, 221);
const QColor brushRed(253, 1, 1);

// Heavy slab-serif capitals "OXB", cap height 100, baseline at y = 100.
QPainterPath slabLetters()
{
    const auto rect = [](double x, double y, double w, double h) {
        QPainterPath path;
        path.addRect(x, y, w, h);
        return path;
    };
    const auto polygon = [](std::initializer_list<QPointF> points) {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points)));
        path.closeSubpath();
        return path;
    };
    const auto rounded = [](double x, double y, double w, double h, double radius) {
        QPainterPath path;
        path.addRoundedRect(x, y, w, h, radius, radius);
        return path;
    };
    const auto ellipse = [](double x, double y, double w, double h) {
        QPainterPath path;
        path.addEllipse(x, y, w, h);
        return path;
    };

    const QPainterPath o = ellipse(0, 0, 86, 100).subtracted(ellipse(27, 22, 32, 56));

    QPainterPath x = polygon({{99, 8}, {129, 8}, {185, 92}, {155, 92}});
    x = x.united(polygon({{151, 8}, {169, 8}, {121, 92}, {103, 92}}));
    x = x.united(rect(92, 0, 42, 15)).united(rect(150, 0, 36, 15));
    x = x.united(rect(92, 85, 38, 15)).united(rect(150, 85, 36, 15));

    QPainterPath b = rect(206, 0, 28, 100);
    b = b.united(rect(192, 0, 50, 15)).united(rect(192, 85, 50, 15));
    b = b.united(rounded(206, 0, 66, 52, 24).subtracted(rounded(234, 16, 20, 20, 8)));
    b = b.united(rounded(206, 45, 76, 55, 26).subtracted(rounded(234, 60, 26, 25, 10)));

    return o.united(x).united(b).simplified();
}

double brushAngle(double t)
{
    const double pi = std::acos(-1.0);
    return (-80.0 - 345.0 * t) * pi / 180.0;
}

// Centre line of the red capital: an open, tilted loop that starts near the top of the
// black letters, swings down well below them and comes back up past its start.
QPointF brushPoint(double t)
{
    const double pi = std::acos(-1.0);
    const double tilt = -14.0 * pi / 180.0;
    const double angle = brushAngle(t);
    const double rx = 76;
    const double ry = 103;
    const double px = rx * std::cos(angle);
    const double py = ry * std::sin(angle);
    return {150 + px * std::cos(tilt) - py * std::sin(tilt),
        112 + px * std::sin(tilt) + py * std::cos(tilt)};
}

double brushWidth(double t)
{
    // A broad brush: heavy down the sides, thin across the top and bottom, landing with
    // full pressure and lifting off towards the end.
    const double pi = std::acos(-1.0);
    const double side = std::pow(std::abs(std::cos(brushAngle(t))), 0.7);
    const double landing = std::min(1.0, t / 0.05);
    const double lifting = std::pow(std::sin(pi / 2 * std::min(1.0, (1.0 - t) / 0.22)), 0.8);
    return 3 + landing * lifting * (9 + 36 * side);
}

// The outline of the brush stroke between two points of its centre line, offset sideways
// by a share of the stroke's width (-0.5 to 0.5 is the whole stroke).
QPainterPath brushBand(double from, double to, double leftShare, double rightShare)
{
    const int steps = 240;
    QList<QPointF> left;
    QList<QPointF> right;
    for (int i = 0; i <= steps; ++i) {
        const double t = from + (to - from) * i / steps;
        const QPointF here = brushPoint(t);
        const QPointF ahead = brushPoint(std::min(1.0, t + 0.002));
        const QPointF behind = brushPoint(std::max(0.0, t - 0.002));
        QPointF tangent = ahead - behind;
        const double length = std::hypot(tangent.x(), tangent.y());
        tangent /= length;
        const QPointF normal(-tangent.y(), tangent.x());
        const double width = brushWidth(t);
        left.append(here + normal * width * leftShare);
        right.prepend(here + normal * width * rightShare);
    }
    QPainterPath path;
    path.addPolygon(QPolygonF(left + right));
    path.closeSubpath();
    return path;
}

QRectF monogramBounds()
{
    const double outline = 8; // half of the widest outline pen
    return slabLetters()
        .boundingRect()
        .adjusted(-outline, -outline, outline, outline)
        .united(brushBand(0, 1, -0.5, 0.5).boundingRect());
}

void drawSlabLetters(QPainter &painter)
{
    const QPainterPath letters = slabLetters();
    painter.setBrush(Qt::NoBrush);

    // Bevelled silver outline: a dark edge, a shaded band, then a lit band nudged up-left.
    painter.setPen(QPen(QColor(45, 47, 55), 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(letters);
    QLinearGradient shade(0, -8, 0, 108);
    shade.setColorAt(0, QColor(235, 237, 242));
    shade.setColorAt(0.5, QColor(120, 124, 134));
    shade.setColorAt(1, QColor(200, 203, 210));
    painter.setPen(QPen(QBrush(shade), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(letters);
    QLinearGradient light(0, -8, 0, 108);
    light.setColorAt(0, QColor(255, 255, 255));
    light.setColorAt(0.45, QColor(196, 199, 206));
    light.setColorAt(1, QColor(150, 153, 162));
    painter.setPen(QPen(QBrush(light), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(letters.translated(-1.2, -1.2));

    // Shiny black face with a glossy band across its upper half.
    QLinearGradient face(0, 0, 0, 100);
    face.setColorAt(0, QColor(70, 72, 80));
    face.setColorAt(0.42, QColor(14, 14, 18));
    face.setColorAt(0.5, QColor(0, 0, 0));
    face.setColorAt(1, QColor(34, 35, 42));
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawPath(letters);

    painter.save();
    painter.setClipPath(letters, Qt::IntersectClip);
    QLinearGradient gloss(0, 4, 0, 46);
    gloss.setColorAt(0, QColor(255, 255, 255, 120));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(gloss);
    painter.drawRect(QRectF(-10, 4, 310, 42));
    painter.restore();
}

void drawBrushStroke(QPainter &painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(brushRed);
    painter.drawPath(brushBand(0, 1, -0.5, 0.5));

    // Bristle marks: darker streaks inside, a wet highlight along one side.
    painter.setBrush(QColor(150, 0, 0, 40));
    painter.drawPath(brushBand(0.05, 0.50, -0.28, -0.24));
    painter.drawPath(brushBand(0.62, 0.97, -0.10, -0.05));
    painter.drawPath(brushBand(0.70, 0.99, 0.18, 0.24));
    painter.setBrush(QColor(255, 140, 130, 90));
    painter.drawPath(brushBand(0.06, 0.75, -0.46, -0.40));
}

// Draws the monogram into target, centred. Keeping its proportions it fits inside; filling,
// it is stretched the few per cent needed to reach all four sides.
enum class MonogramFit { Keep, Fill };

void drawMonogram(QPainter &painter, const QRectF &target, MonogramFit fit)
{
    const QRectF bounds = monogramBounds();
    double scaleX = target.width() / bounds.width();
    double scaleY = target.height() / bounds.height();
    if (fit == MonogramFit::Keep)
        scaleX = scaleY = std::min(scaleX, scaleY);
    const QPointF offset(target.center().x() - bounds.center().x() * scaleX,
        target.center().y() - bounds.center().y() * scaleY);
    painter.save();
    painter.setTransform(QTransform(scaleX, 0, 0, scaleY, offset.x(), offset.y()), true);
    drawSlabLetters(painter);
    drawBrushStroke(painter);
    painter.restore();
}

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Every pixel fully opaque or fully transparent: edges are cut at half coverage.
QImage hardEdged(const QImage &source)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            pixels[x] = qAlpha(pixels[x]) >= 128 ? (pixels[x] | 0xFF000000u) : 0u;
    }
    return image;
}

} // namespace

QImage drawBadge(int width, int height)
{
    QImage image = transparentImage(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0.25, 0.25, width - 0.5, height - 0.5);
    const double size = std::min(outer.width(), outer.height());
    const QPointF centre = outer.center();
    const auto inset = [&](double share) {
        const double d = size * share;
        return outer.adjusted(d, d, -d, -d);
    };

    // Polished silver ring: bands of light and shade around it.
    QConicalGradient metal(centre, 45);
    metal.setColorAt(0.00, QColor(252, 252, 254));
    metal.setColorAt(0.14, QColor(196, 199, 206));
    metal.setColorAt(0.30, QColor(130, 133, 142));
    metal.setColorAt(0.46, QColor(222, 224, 230));
    metal.setColorAt(0.55, QColor(250, 250, 252));
    metal.setColorAt(0.70, QColor(150, 153, 162));
    metal.setColorAt(0.86, QColor(206, 208, 214));
    metal.setColorAt(1.00, QColor(252, 252, 254));
    painter.setPen(QPen(QColor(70, 72, 80, 150), std::max(0.6, size * 0.006)));
    painter.setBrush(metal);
    painter.drawEllipse(outer);

    // Bevel: the inner edge of the ring lit from the lower right.
    QLinearGradient bevel(outer.topLeft(), outer.bottomRight());
    bevel.setColorAt(0, QColor(110, 113, 122));
    bevel.setColorAt(0.5, QColor(180, 183, 190));
    bevel.setColorAt(1, QColor(250, 250, 252));
    painter.setPen(Qt::NoPen);
    painter.setBrush(bevel);
    painter.drawEllipse(inset(0.055));

    // The blue disc, brightening to a pale cyan glow towards the bottom.
    const QRectF disc = inset(0.075);
    const double radius = disc.width() / 2;
    QRadialGradient glow(QPointF(centre.x(), disc.bottom() - radius * 0.1), radius * 1.45,
        QPointF(centre.x(), disc.bottom()));
    glow.setColorAt(0.0, QColor(205, 252, 255));
    glow.setColorAt(0.28, QColor(150, 212, 244));
    glow.setColorAt(0.62, badgeBlue);
    glow.setColorAt(1.0, QColor(78, 122, 196));
    painter.setBrush(glow);
    painter.setPen(QPen(QColor(40, 60, 110, 160), std::max(0.6, size * 0.005)));
    painter.drawEllipse(disc);

    // Gloss over the upper half of the disc.
    QLinearGradient gloss(0, disc.top(), 0, centre.y());
    gloss.setColorAt(0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gloss);
    painter.drawEllipse(QRectF(
        centre.x() - radius * 0.78, disc.top() + radius * 0.04, radius * 1.56, radius * 1.02));

    // The monogram across the middle, its red capital reaching down towards the glow.
    QPainterPath clip;
    clip.addEllipse(disc);
    painter.setClipPath(clip);
    const double monogramWidth = disc.width() * 0.84;
    const double monogramHeight
        = monogramWidth * monogramBounds().height() / monogramBounds().width();
    drawMonogram(painter,
        QRectF(centre.x() - monogramWidth / 2, centre.y() - monogramHeight * 0.34, monogramWidth,
            monogramHeight),
        MonogramFit::Keep);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage drawMonogramIcon()
{
    QImage image = transparentImage(128, 128);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 1, 128, 104);
    painter.setClipRect(area);
    drawMonogram(painter, area, MonogramFit::Fill);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage drawOpenIcon()
{
    // Pixel art in its four colours: K black, Y yellow, W white, O dark olive.
    static const char *const rows[22] = {
        "......................",
        "............KKKK......",
        "..........KKKKKKKK....",
        ".........KK......KK...",
        ".........K.......KK...",
        ".........K.......KK...",
        "................KKKKKK",
        ".KKKK............KKKK.",
        "KYWYWK............KK..",
        "KWYWYWKKKKKKKKK.......",
        "KYWYWYWYWYWYWYK.......",
        "KWYWYWYWYWYWYWK.......",
        "KYWYKKKKKKKKKKKKKKKKKK",
        "KWYKOOOOOOOOOOOOOOOOOK",
        "KYWKOOOOOOOOOOOOOOOOK.",
        "KWKOOOOOOOOOOOOOOOOOK.",
        "KYKOOOOOOOOOOOOOOOOK..",
        "KKOOOOOOOOOOOOOOOOOK..",
        "KKOOOOOOOOOOOOOOOOK...",
        "KOOOOOOOOOOOOOOOOOK...",
        "KKKKKKKKKKKKKKKKKK....",
        "......................",
    };
    QImage image(22, 22, QImage::Format_ARGB32);
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 22; ++x) {
            QRgb colour = 0;
            switch (rows[y][x]) {
            case 'K':
                colour = qRgb(0, 0, 0);
                break;
            case 'Y':
                colour = qRgb(255, 255, 0);
                break;
            case 'W':
                colour = qRgb(255, 255, 255);
                break;
            case 'O':
                colour = qRgb(132, 130, 0);
                break;
            default:
                break;
            }
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

QImage drawFindIcon()
{
    QImage image = transparentImage(22, 22);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Handle first, so the rim closes over its inner end.
    painter.setPen(QPen(QColor(64, 64, 68), 4.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(14.0, 14.0), QPointF(19.6, 19.6));
    painter.setPen(QPen(QColor(110, 110, 116), 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(15.2, 14.4), QPointF(19.2, 18.4));

    const QPointF centre(8.5, 8.5);
    QLinearGradient rim(1, 1, 16, 16);
    rim.setColorAt(0, QColor(200, 200, 206));
    rim.setColorAt(1, QColor(112, 112, 120));
    painter.setPen(Qt::NoPen);
    painter.setBrush(rim);
    painter.drawEllipse(centre, 7.9, 7.9);
    QRadialGradient lens(QPointF(7, 7), 7);
    lens.setColorAt(0, QColor(236, 255, 228));
    lens.setColorAt(1, QColor(186, 232, 176));
    painter.setBrush(lens);
    painter.drawEllipse(centre, 6.0, 6.0);
    painter.end();

    image = hardEdged(image);

    // The question mark and the glint go in pixel by pixel, to stay crisp at this size.
    static const char *const mark[7] = {
        ".XXX.",
        "XX.XX",
        "...XX",
        "..XX.",
        "..X..",
        ".....",
        "..X..",
    };
    const QRgb violet = qRgb(84, 62, 206);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            if (mark[y][x] == 'X')
                image.setPixel(6 + x, 5 + y, violet);
    image.setPixel(4, 6, qRgb(255, 255, 255));
    image.setPixel(4, 5, qRgb(255, 255, 255));
    image.setPixel(5, 4, qRgb(255, 255, 255));
    return image;
}
