#pragma once

#include "toolkit/pendingeditor.h"

#include <QRadioButton>

namespace tivelmar {

class TDBRadioGroup;

/// One button of a data-bound radio group: checking it goes through the group (which asks for
/// edit state first), and the value it holds pending is the group's.
class RadioGroupButton : public QRadioButton, public PendingEditor {
    Q_OBJECT
public:
    RadioGroupButton(const QString &caption, TDBRadioGroup &group);
    void commitPending() override;
    /// The whole group: moving between its buttons writes nothing.
    const QWidget *pendingScope() const override;

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    TDBRadioGroup &m_group;
};

} // namespace tivelmar
