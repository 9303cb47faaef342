#pragma once

#include "reports/reportpage.h"

#include <QWidget>
#include <vector>

namespace tivelmar {

/// Shows one laid-out page at a zoom factor (1 = the paper's real size on the screen).
class PageView : public QWidget {
    Q_OBJECT
public:
    PageView(const std::vector<ReportPage> &pages, const QSizeF &pageSize, QWidget *parent = nullptr);

    int page() const { return m_page; }
    void setPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    /// The page's size in screen pixels at zoom 1.
    QSizeF naturalSize() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const std::vector<ReportPage> &m_pages;
    QSizeF m_pageSize;
    int m_page = 0;
    double m_zoom = 1;
};

} // namespace tivelmar
