#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <functional>

namespace tivelmar::pictures {

namespace {

using Painting = std::function<void(QPainter &)>;

// Paints with antialiasing onto a transparent canvas, then lays the result on the key colour with a
// hard alpha cut: edges between drawn shapes stay smooth, but no pixel is ever blended with the key,
// so a button never shows a pink fringe round its glyph.
QImage paintGlyph(const Painting &paint)
{
    QImage art(GlyphSize, GlyphSize, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    {
        QPainter painter(&art);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
    }

    QImage glyph(GlyphSize, GlyphSize, QImage::Format_RGB888);
    for (int y = 0; y < GlyphSize; ++y) {
        for (int x = 0; x < GlyphSize; ++x) {
            const QRgb pixel = art.pixel(x, y);
            QRgb colour = qAlpha(pixel) >= 128 ? (pixel | 0xff000000u) : GlyphKey;
            if (qAlpha(pixel) >= 128 && qRgb(qRed(colour), qGreen(colour), qBlue(colour)) == GlyphKey)
                colour = qRgb(255, 0, 254); // a drawn pixel must never read as the key
            glyph.setPixel(x, y, colour);
        }
    }
    return glyph;
}

// --- Round buttons -----------------------------------------------------------------------------------

// A shaded disc filling the glyph, lit from the upper left.
void paintRoundButton(QPainter &painter, const QColor &face)
{
    QRadialGradient shade(QPointF(9, 8), 15, QPointF(8, 7));
    shade.setColorAt(0.0, face.lighter(160));
    shade.setColorAt(0.5, face);
    shade.setColorAt(1.0, face.darker(140));
    painter.setPen(QPen(face.darker(230), 1.0));
    painter.setBrush(shade);
    painter.drawEllipse(QPointF(12, 12), 10.5, 10.5);
}

// A white arrow across a green button; drawn pointing left, mirrored for right.
void paintArrowButton(QPainter &painter, Qt::LayoutDirection pointing)
{
    paintRoundButton(painter, QColor(0x1e, 0xa0, 0x32));
    if (pointing == Qt::LeftToRight) {
        painter.translate(GlyphSize, 0);
        painter.scale(-1, 1);
    }
    const QPolygonF arrow{{5.0, 12.0},  {12.0, 5.0},  {12.0, 9.5}, {18.5, 9.5},
                          {18.5, 14.5}, {12.0, 14.5}, {12.0, 19.0}};
    painter.setPen(QPen(QColor(0x0c, 0x4a, 0x16), 0.6));
    painter.setBrush(Qt::white);
    painter.drawPolygon(arrow);
}

void paintExitButton(QPainter &painter)
{
    paintRoundButton(painter, QColor(0xd8, 0x1e, 0x1e));
    painter.setPen(QPen(Qt::white, 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 8), QPointF(16, 16));
    painter.drawLine(QPointF(16, 8), QPointF(8, 16));
}

// --- Database drum -----------------------------------------------------------------------------------

// An upright yellow cylinder in the upper left of the glyph, leaving the lower right corner for a badge.
void paintDrum(QPainter &painter)
{
    constexpr qreal left = 2.5;
    constexpr qreal right = 16.5;
    constexpr qreal top = 1.5;
    constexpr qreal bottom = 19.5;
    constexpr qreal lid = 5.0; // height of the elliptic ends
    constexpr qreal width = right - left;
    const QColor outline(0x5a, 0x42, 0x00);

    QPainterPath side;
    side.moveTo(left, top + lid / 2);
    side.lineTo(left, bottom - lid / 2);
    side.arcTo(QRectF(left, bottom - lid, width, lid), 180, 180);
    side.lineTo(right, top + lid / 2);
    side.arcTo(QRectF(left, top, width, lid), 0, -180);
    side.closeSubpath();

    QLinearGradient metal(left, 0, right, 0);
    metal.setColorAt(0.0, QColor(0xff, 0xf0, 0x90));
    metal.setColorAt(0.35, QColor(0xf5, 0xcc, 0x10));
    metal.setColorAt(1.0, QColor(0xb0, 0x84, 0x00));
    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(metal);
    painter.drawPath(side);

    // Hoops round the body, a third and two thirds of the way down.
    painter.setPen(QPen(QColor(0x9a, 0x72, 0x00), 1.0));
    painter.setBrush(Qt::NoBrush);
    for (const qreal hoop : {top + (bottom - top - lid) / 3, top + 2 * (bottom - top - lid) / 3})
        painter.drawArc(QRectF(left, hoop, width, lid), 180 * 16, 180 * 16);

    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(QColor(0xff, 0xe8, 0x50));
    painter.drawEllipse(QRectF(left, top, width, lid));
}

void paintPlusBadge(QPainter &painter)
{
    const QPolygonF plus{{15.5, 12.5}, {19.5, 12.5}, {19.5, 15.5}, {22.5, 15.5}, {22.5, 19.5}, {19.5, 19.5},
                         {19.5, 22.5}, {15.5, 22.5}, {15.5, 19.5}, {12.5, 19.5}, {12.5, 15.5}, {15.5, 15.5}};
    painter.setPen(QPen(QColor(0x0a, 0x50, 0x0a), 1.0));
    painter.setBrush(QColor(0x28, 0xc0, 0x28));
    painter.drawPolygon(plus);
}

void paintMinusBadge(QPainter &painter)
{
    painter.setPen(QPen(QColor(0x70, 0x00, 0x00), 1.0));
    painter.setBrush(QColor(0xe0, 0x20, 0x20));
    painter.drawRect(QRectF(11.5, 15.5, 11, 4));
}

void paintTickBadge(QPainter &painter)
{
    painter.setPen(QPen(QColor(0x10, 0x28, 0x80), 1.0));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(11.5, 11.5, 11, 11));
    painter.setPen(QPen(QColor(0xd0, 0x10, 0x10), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF{{14.0, 16.5}, {16.5, 19.5}, {20.5, 14.0}});
}

// --- Documents ---------------------------------------------------------------------------------------

// A light blue sheet with a few lines of text; @p lineEnds gives how far each line runs.
void paintSheet(QPainter &painter, const QRectF &sheet, std::initializer_list<qreal> lineEnds)
{
    painter.setPen(QPen(QColor(0x2a, 0x55, 0x9a), 1.0));
    painter.setBrush(QColor(0xcc, 0xe4, 0xff));
    painter.drawRect(sheet);

    painter.setPen(QPen(QColor(0x4a, 0x78, 0xc0), 1.0));
    qreal y = sheet.top() + 3;
    for (const qreal end : lineEnds) {
        painter.drawLine(QPointF(sheet.left() + 1.5, y), QPointF(sheet.left() + end, y));
        y += 2;
    }
}

void paintDocuments(QPainter &painter)
{
    paintSheet(painter, QRectF(2.5, 1.5, 11, 14), {9, 8, 9, 6, 9, 7});
    paintSheet(painter, QRectF(9.5, 7.5, 12, 15), {10, 9, 10, 7, 10, 8});
}

} // namespace

std::vector<Picture> drawGlyphs()
{
    const auto drumWith = [](void (*badge)(QPainter &)) {
        return [badge](QPainter &painter) {
            paintDrum(painter);
            badge(painter);
        };
    };
    std::vector<Picture> glyphs;
    const auto add = [&glyphs](const QString &name, const Painting &paint) {
        glyphs.push_back({name, paintGlyph(paint)});
    };
    add(QStringLiteral("glyph-anterior.png"), [](QPainter &p) { paintArrowButton(p, Qt::RightToLeft); });
    add(QStringLiteral("glyph-avancar.png"), [](QPainter &p) { paintArrowButton(p, Qt::LeftToRight); });
    add(QStringLiteral("glyph-novo.png"), drumWith(paintPlusBadge));
    add(QStringLiteral("glyph-alterar.png"), paintDocuments);
    add(QStringLiteral("glyph-excluir.png"), drumWith(paintMinusBadge));
    add(QStringLiteral("glyph-salvar.png"), drumWith(paintTickBadge));
    add(QStringLiteral("glyph-sair.png"), paintExitButton);
    return glyphs;
}

} // namespace tivelmar::pictures
