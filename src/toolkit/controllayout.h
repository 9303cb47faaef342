#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

namespace tivelmar {

/// A container that places aligned children inside an area other than its whole rectangle
/// (a group box below its caption, a panel inside its bevel).
class AlignContainer {
public:
    virtual ~AlignContainer() = default;
    virtual QRect alignArea() const = 0;
};

/// Keeps a container's aligned children ("alTop", "alBottom", "alClient") in place whenever the
/// container changes size; children without an alignment keep their stored place.
class ControlLayout : public QObject {
    Q_OBJECT
public:
    /// Sets up (once) the layout of the control's parent and records the control's alignment.
    static void setAlign(QWidget &control, const QString &align);
    static QString align(const QWidget &control);
    /// Places the aligned children of a container now.
    static void arrange(QWidget &container);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace tivelmar
