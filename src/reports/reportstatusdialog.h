#pragma once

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
};

} // namespace tivelmar
