/*
 * Loads a picture from a file path and paints it at the box's top-left corner or over the whole
 * box; each setter that changes the look only stores its state and asks for a repaint.
 */
#include "toolkit/timage.h"

#include "core/errors.h"

#include <QPainter>

namespace tivelmar {

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
    // Behind the controls it decorates: clicks go through to nothing.
    setFocusPolicy(Qt::NoFocus);
}

void TImage::setPicturePath(const QString &path)
{
    // Read into a local first, so that a failed read throws while the old path and picture are
    // still in place.
    QImage picture(path);
    if (picture.isNull())
        throw EReadError(QStringLiteral("Picture '%1' of %2 cannot be read").arg(path, objectName()));
    m_path = path;
    m_picture = std::move(picture);
    update();
}

void TImage::setStretch(bool on)
{
    m_stretch = on;
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_stretch)
        painter.drawImage(rect(), m_picture);
    else
        painter.drawImage(0, 0, m_picture);
}

} // namespace tivelmar
