#pragma once

#include "core/component.h"

#include <QLabel>
#include <QPointer>

namespace tivelmar {

/// A plain caption that sizes itself to its text. The control it labels (FocusControl) is named
/// by it for assistive technology; no access key is made from the caption.
class TLabel : public QLabel, public Component {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setCaption)
    Q_PROPERTY(QWidget *FocusControl READ focusControl WRITE setFocusControl)
public:
    explicit TLabel(QWidget *parent = nullptr);
    void setCaption(const QString &caption);
    QWidget *focusControl() const { return m_focusControl; }
    void setFocusControl(QWidget *control);
    void loaded() override;

private:
    QPointer<QWidget> m_focusControl;
};

} // namespace tivelmar
