#pragma once

#include "core/component.h"

#include <QImage>
#include <QWidget>

namespace tivelmar {

/// A picture box: shows its picture, stretched to the box's size when Stretch is set.
class TImage : public QWidget, public Component {
    Q_OBJECT
    Q_PROPERTY(QString Picture READ picturePath WRITE setPicturePath)
    Q_PROPERTY(bool Stretch READ stretch WRITE setStretch)
public:
    explicit TImage(QWidget *parent = nullptr);
    QString picturePath() const { return m_path; }
    /// Throws EReadError when the picture cannot be read.
    void setPicturePath(const QString &path);
    bool stretch() const { return m_stretch; }
    void setStretch(bool on);
    const QImage &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QImage m_picture;
    bool m_stretch = false;
};

} // namespace tivelmar
