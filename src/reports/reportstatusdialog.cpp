/*
 * Shows the progress of a report run and records whether the user gave it up. The bar starts
 * without a known total and gets one with the first setProgress(). The button and closing the
 * window both end in reject(), whose flag the run polls through cancelled().
 */
#include "reports/reportstatusdialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tivelmar {

ReportStatusDialog::ReportStatusDialog(const QString &reportName, QWidget *parent)
    : QDialog(parent)
    , m_text(new QLabel(this))
    , m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("ReportStatus"));
    setWindowTitle(QStringLiteral("Report Status"));
    setModal(false);
    auto *title = new QLabel(QStringLiteral("Printing report: %1").arg(reportName), this);
    m_text->setText(QStringLiteral("Generating pages..."));
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    // An empty range makes the bar show a busy animation until the number of pages is known.
    m_progress->setRange(0, 0);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &ReportStatusDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_text);
    layout->addWidget(m_progress);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void ReportStatusDialog::showCentred()
{
    // The size must be settled before rect() is used: with the screen's centre at (960, 540) and a
    // 360 by 140 window, the top left lands at (781, 471).
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

void ReportStatusDialog::setProgress(int pagesMade, int pages)
{
    m_text->setText(QStringLiteral("Page %1 of %2").arg(pagesMade).arg(pages));
    // The range goes first because a bar ignores values outside it; page 3 of 12 fills a quarter.
    m_progress->setRange(0, pages);
    m_progress->setValue(pagesMade);
}

void ReportStatusDialog::reject()
{
    m_cancelled = true;
    EventWait::cancel(); // a statement under way for the report stops on the server
    QDialog::reject();
}

} // namespace tivelmar
