#pragma once

#include <QWidget>

namespace tivelmar {

/// A control that may hold a value it has not written yet (a data-bound box). Before the focus
/// leaves such a control for another control of its window, the value is written; when the
/// control refuses its text, the focus stays and the refusal is shown.
class PendingEditor {
public:
    virtual ~PendingEditor() = default;
    /// Writes the pending value, if any. Throws when the value is refused, after selecting the
    /// control's text so that the user can type it again.
    virtual void commitPending() = 0;
    /// The control the pending value belongs to: a move of the focus inside it writes nothing.
    /// A part of a larger control (a button of a group) names the whole; by default the editor
    /// is that control itself.
    virtual const QWidget *pendingScope() const { return dynamic_cast<const QWidget *>(this); }
    /// True when a move of the focus to target leaves the control and so must write its value.
    bool focusLeavesFor(const QWidget *target) const
    {
        const QWidget *scope = pendingScope();
        return scope && target != scope && !scope->isAncestorOf(target);
    }
};

} // namespace tivelmar
