#pragma once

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
};

} // namespace tivelmar
