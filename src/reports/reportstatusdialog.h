#pragma once

#include "core/eventwait.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace tivelmar {

/// "Report Status": a window that is not modal, centred on the screen, showing the progress page
/// by page, with "Cancel" to abandon the run (closing the window does the same).
class ReportStatusDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportStatusDialog(const QString &reportName, QWidget *parent = nullptr);

    void showCentred();
    void setProgress(int pagesMade, int pages);
    bool cancelled() const { return m_cancelled; }

    void reject() override;

private:
    QLabel *m_text;
    QProgressBar *m_progress;
    bool m_cancelled = false;
    // Cancel reaches the window while the report waits for the server, and stops the statement.
    EventWait::InputTo m_inputDuringWaits{this};
};

} // namespace tivelmar
