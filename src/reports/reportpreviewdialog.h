#pragma once

#include "reports/reportpage.h"

#include <QDialog>
#include <QPageLayout>
#include <vector>

class QAction;
class QLabel;
class QScrollArea;

namespace tivelmar {

class PageView;

/// "Report Preview": the pages of a run at 100 % at first, with a menu and a tool bar to page
/// through (first, previous, next, last, "Page N of M"), zoom (in, out, 100 %, page width, whole
/// page), print, save as PDF and close. Print is disabled on a machine without a printer.
class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ReportPreviewDialog(std::vector<ReportPage> pages, const QSizeF &pageSize, const QPageLayout &layout,
                        const QString &title, QWidget *parent = nullptr);
    ~ReportPreviewDialog() override;

    int currentPage() const;
    double zoom() const;
    QString pageText() const;

    void showPage(int page);
    void setZoom(double zoom);
    void zoomToPageWidth();
    void zoomToWholePage();
    /// Saves the pages as a PDF file; throws EReportError when it cannot be written.
    void saveAsPdf(const QString &path);

private:
    void print();
    void chooseAndSave();
    void update();

    std::vector<ReportPage> m_pages;
    QSizeF m_pageSize;
    QPageLayout m_layout;
    QString m_title;
    QScrollArea *m_scroll;
    PageView *m_view;
    QLabel *m_pageLabel;
    QAction *m_first;
    QAction *m_previous;
    QAction *m_next;
    QAction *m_last;
};

} // namespace tivelmar
