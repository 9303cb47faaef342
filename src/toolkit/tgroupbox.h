#pragma once

#include "core/component.h"
#include "toolkit/controllayout.h"

#include <QGroupBox>

namespace tivelmar {

/// A framed group with a caption (blanks kept), painted in its own colour as a classic group box:
/// an etched frame line, the caption sitting on its top edge. Named by its caption for assistive
/// technology.
class TGroupBox : public QGroupBox, public Component, public AlignContainer {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ title WRITE setCaption)
    Q_PROPERTY(QString Color READ colorName WRITE setColorName)
public:
    explicit TGroupBox(QWidget *parent = nullptr);
    void setCaption(const QString &caption);
    QString colorName() const { return m_colorName; }
    void setColorName(const QString &name);
    /// Below the caption's text height, 2 pixels in from the other edges.
    QRect alignArea() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_colorName;
};

} // namespace tivelmar
