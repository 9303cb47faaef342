/*
 * Draws a push button whose glyph and caption stand at the left, and turns clicks and the Enter
 * keys into OnClick. setGlyphPath prepares the pixmap that paintEvent later draws; the mouse,
 * Space and Enter all reach OnClick through the base class's clicked signal.
 */
#include "toolkit/tbitbtn.h"

#include "core/errors.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QPixmapCache>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tivelmar {

TBitBtn::TBitBtn(QWidget *parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, &TBitBtn::OnClick);
}

void TBitBtn::setGlyphPath(const QString &path)
{
    // The windows' buttons share a few glyphs: each is read and made transparent once.
    const QString cacheKey = QStringLiteral("tivelmar-glyph:") + path;
    QPixmap glyph;
    if (!QPixmapCache::find(cacheKey, &glyph)) {
        QImage image(path);
        if (image.isNull())
            throw EReadError(QStringLiteral("Glyph '%1' of %2 cannot be read").arg(path, objectName()));
        image = image.convertToFormat(QImage::Format_ARGB32);
        // Read before the loop, which clears this pixel too. Alpha takes part in the comparison,
        // so only exact matches vanish.
        const QRgb transparent = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] == transparent)
                    line[x] = qRgba(0, 0, 0, 0);
        }
        glyph = QPixmap::fromImage(image);
        QPixmapCache::insert(cacheKey, glyph);
    }
    // Reached only once the glyph is ready: a failed read throws earlier and keeps the old path
    // and picture.
    m_glyphPath = path;
    m_glyph = glyph;
    update();
}

void TBitBtn::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const int shift = isDown() ? 1 : 0;
    const QRect content = rect();
    int x = glyphMargin + shift;
    if (!m_glyph.isNull()) {
        painter.drawPixmap(x, (content.height() - m_glyph.height()) / 2 + shift, m_glyph);
        x += m_glyph.width() + glyphSpacing;
    }
    // With an unpressed button 75 wide and a glyph 16 wide, x is 1 + 16 + 4 = 21, leaving 54 for
    // the caption.
    const QRect textArea(x, shift, content.width() - x, content.height());
    // A button narrowed to fit a small screen shortens its caption rather than cut it mid-letter.
    const QString caption = fontMetrics().elidedText(text(), Qt::ElideRight, textArea.width());
    painter.drawItemText(textArea, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), caption,
                         QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = content.adjusted(3, 3, -3, -3);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void TBitBtn::keyPressEvent(QKeyEvent *event)
{
    // The base class clicks on Enter only for default or auto-default buttons, which the
    // constructor rules out. Repeats are passed on, so a held key clicks once.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace tivelmar
