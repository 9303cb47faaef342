#pragma once

#include "core/component.h"

#include <QPixmap>
#include <QPushButton>

namespace tivelmar {

/// A push button with a glyph left of its caption. The glyph's lower-left pixel colour is drawn
/// transparent. Acts when clicked, or with Space or Enter while focused; never a default button.
class TBitBtn : public QPushButton, public Component {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(QString Glyph READ glyphPath WRITE setGlyphPath)
public:
    explicit TBitBtn(QWidget *parent = nullptr);
    QString glyphPath() const { return m_glyphPath; }
    /// Loads the glyph from a resource path; throws EReadError when it cannot be read.
    void setGlyphPath(const QString &path);
    const QPixmap &glyph() const { return m_glyph; }

    static constexpr int glyphMargin = 1;
    static constexpr int glyphSpacing = 4;

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_glyphPath;
    QPixmap m_glyph;
};

} // namespace tivelmar
