#pragma once

#include "core/component.h"
#include "toolkit/controllayout.h"

#include <QFrame>

namespace tivelmar {

/// A panel with a raised (or lowered, or no) bevel and an optional caption, named by its
/// caption for assistive technology. Aligned children are placed inside the bevel.
class TPanel : public QFrame, public Component, public AlignContainer {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QString BevelOuter READ bevelOuter WRITE setBevelOuter)
    Q_PROPERTY(QString Color READ colorName WRITE setColorName)
public:
    explicit TPanel(QWidget *parent = nullptr);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QString bevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(const QString &bevel);
    QString colorName() const { return m_colorName; }
    void setColorName(const QString &name);
    QRect alignArea() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    QString m_bevelOuter = QStringLiteral("bvRaised");
    QString m_colorName;
};

} // namespace tivelmar
