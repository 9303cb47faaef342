/*
 * Paints one page of a list, scaled from layout units to pixels by the screen's logical DPI and
 * the zoom. The widget's size and the sheet painted in it both come from naturalSize(), so they
 * agree.
 */
#include "reports/pageview.h"

#include "reports/pagedrawing.h"
#include "reports/reportlayout.h"
#include "toolkit/accessiblerole.h"

#include <QPainter>

namespace tivelmar {

namespace {
constexpr int frame = 12; // grey border around the sheet
} // namespace

// The list is kept by reference and must outlive the view.
PageView::PageView(const std::vector<ReportPage> &pages, const QSizeF &pageSize, QWidget *parent)
    : QWidget(parent)
    , m_pages(pages)
    , m_pageSize(pageSize)
{
    readWithRole<PageView, QAccessible::Graphic>(); // a picture of the page, named by the page shown
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);
}

void PageView::setPage(int page)
{
    // An empty list gives the range 0 to 0; with three pages, 7 becomes 2.
    m_page = std::clamp(page, 0, std::max(0, int(m_pages.size()) - 1));
    update();
}

void PageView::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    // sizeHint() reads m_zoom, so the zoom is set first.
    resize(sizeHint());
    update();
}

QSizeF PageView::naturalSize() const
{
    const double inchesPerUnit = 1 / (25.4 * ReportGenerator::unitsPerMillimetre);
    return {m_pageSize.width() * inchesPerUnit * logicalDpiX(),
            m_pageSize.height() * inchesPerUnit * logicalDpiY()};
}

QSize PageView::sizeHint() const
{
    return (naturalSize() * m_zoom).toSize() + QSize(2 * frame, 2 * frame);
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF sheet = naturalSize() * m_zoom;
    // Centred across a wider widget, but always 12 pixels from the top.
    const QRectF target(QPointF((width() - sheet.width()) / 2, frame), sheet);
    // The shadow goes first: the sheet then covers all but a strip at the right and bottom.
    painter.fillRect(target.translated(3, 3), Qt::black);
    if (!m_pages.empty())
        drawPage(painter, m_pages.at(size_t(m_page)), m_pageSize, target);
    else
        painter.fillRect(target, Qt::white);
}

} // namespace tivelmar
