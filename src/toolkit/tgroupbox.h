#pragma once

#include "core/component.h"
#include "toolkit/controllayout.h"

#include <QGroupBox>

namespace tivelmar {

/// A framed group with a caption (blanks kept), painted in its own colour as a classic group box:
/// an etched frame line, the caption sitting on its top edge. Assistive technology reads it as a
/// grouping named once by its trimmed caption. The caption is the group's own, not the platform
/// group box's title, which would also make it the label of every control inside.
class TGroupBox : public QGroupBox, public Component, public AlignContainer {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QString Color READ colorName WRITE setColorName)
public:
    explicit TGroupBox(QWidget *parent = nullptr);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QString colorName() const { return m_colorName; }
    void setColorName(const QString &name);
    /// Below the caption's text height, 2 pixels in from the other edges.
    QRect alignArea() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    QString m_colorName;
};

} // namespace tivelmar
