#pragma once

#include "forms/recordbar.h"

#include <QKeySequence>
#include <QList>
#include <QObject>

namespace tivelmar {

class TForm;

/// Keys of a registration window that do what a bar button does, through the same action
/// (the focus move to the first bound control included): Ctrl+S saves and Ctrl+N starts a new
/// record in every registration window; more may be added. Errors are shown by the application's
/// error box. A key given here is the window's even where a box would claim it for its caret.
class RecordKeys : public QObject {
    Q_OBJECT
public:
    /// Made as a child of the window, on a bar that lives as long as the window.
    RecordKeys(TForm &window, RecordBar &bar);

    void add(const QKeySequence &keys, void (RecordBar::*action)());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TForm &m_window;
    RecordBar &m_bar;
    QList<QKeyCombination> m_keys;
};

} // namespace tivelmar
