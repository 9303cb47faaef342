/*
 * Shows finished report pages in a modal window and sends the same pages to a printer or a PDF
 * file, with no new layout. The menus and the tool bar share one set of actions. Moving between
 * pages goes through showPage(), which sets the page in the view and calls update() to bring the
 * label and the actions in line; the current page and the zoom are asked of the view, not kept
 * here. Printing and saving work from the pages and the layout handed over at construction.
 */
#include "reports/reportpreviewdialog.h"

#include "reports/pageview.h"
#include "reports/pdfoutput.h"
#include "reports/printoutput.h"
#include "toolkit/tapplication.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace tivelmar {

namespace {
constexpr double zoomStep = 1.25;
}

ReportPreviewDialog::ReportPreviewDialog(std::vector<ReportPage> pages, const QSizeF &pageSize,
                                         const QPageLayout &layout, const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_pages(std::move(pages))
    , m_pageSize(pageSize)
    , m_layout(layout)
    , m_title(title)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Report Preview"));
    setModal(true);
    setSizeGripEnabled(true);

    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Made from m_pages, as the parameter has been moved from; the scroll area takes ownership in
    // setWidget().
    m_view = new PageView(m_pages, m_pageSize);
    m_scroll->setWidget(m_view);
    // The page itself takes the focus, so that a screen reader says which page it is; the keys it
    // does not use (the arrows) go on to the scroll area, which scrolls.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // Named by its own text ("Page 1 of 5"), which a screen reader reads as it changes.
    m_pageLabel = new QLabel(this);
    m_pageLabel->setMargin(4);

    const auto action = [this](const QString &text, const QKeySequence &keys, auto slot) {
        auto *made = new QAction(text, this);
        made->setShortcut(keys);
        connect(made, &QAction::triggered, this, slot);
        return made;
    };
    // print() puts guard() around its own output step; saving is guarded in its action, around the
    // whole of chooseAndSave().
    QAction *print = action(QStringLiteral("&Print..."), QKeySequence::Print, [this] { this->print(); });
    QAction *save = action(QStringLiteral("&Save as PDF..."), QKeySequence::Save,
                           [this] { TApplication::guard([this] { chooseAndSave(); }); });
    QAction *close = action(QStringLiteral("&Close"), QKeySequence(Qt::Key_Escape), [this] { accept(); });
    m_first = action(QStringLiteral("&First Page"), QKeySequence(Qt::Key_Home), [this] { showPage(0); });
    m_previous = action(QStringLiteral("P&revious Page"), QKeySequence(Qt::Key_PageUp),
                        [this] { showPage(currentPage() - 1); });
    m_next = action(QStringLiteral("&Next Page"), QKeySequence(Qt::Key_PageDown),
                    [this] { showPage(currentPage() + 1); });
    m_last = action(QStringLiteral("&Last Page"), QKeySequence(Qt::Key_End),
                    [this] { showPage(int(m_pages.size()) - 1); });
    QAction *zoomIn =
        action(QStringLiteral("Zoom &In"), QKeySequence::ZoomIn, [this] { setZoom(zoom() * zoomStep); });
    QAction *zoomOut =
        action(QStringLiteral("Zoom &Out"), QKeySequence::ZoomOut, [this] { setZoom(zoom() / zoomStep); });
    QAction *actual = action(QStringLiteral("&100 %"), QKeySequence(), [this] { setZoom(1); });
    QAction *width = action(QStringLiteral("Page &Width"), QKeySequence(), [this] { zoomToPageWidth(); });
    QAction *whole = action(QStringLiteral("&Whole Page"), QKeySequence(), [this] { zoomToWholePage(); });
    // Looked up once, when the dialog is made: a printer added later does not enable the action.
    print->setEnabled(!QPrinterInfo::availablePrinters().isEmpty());

    auto *menus = new QMenuBar(this);
    QMenu *file = menus->addMenu(QStringLiteral("&File"));
    file->addActions({print, save});
    file->addSeparator();
    file->addAction(close);
    menus->addMenu(QStringLiteral("&Page"))->addActions({m_first, m_previous, m_next, m_last});
    menus->addMenu(QStringLiteral("&Zoom"))->addActions({zoomIn, zoomOut, actual, width, whole});

    auto *tools = new QToolBar(this);
    tools->addActions({print, save});
    tools->addSeparator();
    tools->addActions({m_first, m_previous});
    tools->addWidget(m_pageLabel);
    tools->addActions({m_next, m_last});
    tools->addSeparator();
    tools->addActions({zoomIn, zoomOut, actual, width, whole});
    tools->addSeparator();
    tools->addAction(close);

    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    layoutBox->setSpacing(0);
    layoutBox->setMenuBar(menus);
    layoutBox->addWidget(tools);
    layoutBox->addWidget(m_scroll, 1);

    // Without a screen 1024 x 768 is assumed, which asks for a window of 922 x 691.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    resize(screen.size() * 0.9);
    setZoom(1);
    // Comes last, because update() uses the label and the page actions made above.
    showPage(0);
}

ReportPreviewDialog::~ReportPreviewDialog() = default;

int ReportPreviewDialog::currentPage() const
{
    return m_view->page();
}

double ReportPreviewDialog::zoom() const
{
    return m_view->zoom();
}

QString ReportPreviewDialog::pageText() const
{
    return m_pageLabel->text();
}

// The page counts from 0 and is not checked here; the actions stay in range because update()
// disables those that would leave it.
void ReportPreviewDialog::showPage(int page)
{
    m_view->setPage(page);
    m_scroll->verticalScrollBar()->setValue(0);
    update();
}

void ReportPreviewDialog::setZoom(double zoom)
{
    m_view->setZoom(zoom);
}

// The zoom is the width left after 30 pixels over the page's natural width: a viewport 930 wide
// and a page 600 wide give 1.5.
void ReportPreviewDialog::zoomToPageWidth()
{
    const double available = m_scroll->viewport()->width() - 30;
    setZoom(available / m_view->naturalSize().width());
}

void ReportPreviewDialog::zoomToWholePage()
{
    const QSizeF natural = m_view->naturalSize();
    // The tighter direction decides: ratios of 1.5 across and 0.75 down give 0.75, so that the
    // page fits both ways.
    const double available = std::min((m_scroll->viewport()->width() - 30) / natural.width(),
                                      (m_scroll->viewport()->height() - 30) / natural.height());
    setZoom(available);
}

// Hides QWidget::update(): a call inside this class means this method, not a request to repaint.
void ReportPreviewDialog::update()
{
    const int pages = int(m_pages.size());
    const QString shown = QStringLiteral("Page %1 of %2").arg(currentPage() + 1).arg(pages);
    m_pageLabel->setText(shown);
    m_view->setAccessibleName(shown);
    m_first->setEnabled(currentPage() > 0);
    m_previous->setEnabled(currentPage() > 0);
    // On the last of 5 pages the index is 4 and 4 + 1 < 5 fails, so both actions are disabled.
    m_next->setEnabled(currentPage() + 1 < pages);
    m_last->setEnabled(currentPage() + 1 < pages);
}

void ReportPreviewDialog::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_layout);
    printer.setFromTo(1, int(m_pages.size()));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Both page numbers stay 0 unless a range or the current page was chosen. They count from 1,
    // so the view's page 2 is passed as 3.
    PrintRange range{printer.copyCount(), printer.collateCopies(), 0, 0};
    if (printer.printRange() == QPrinter::PageRange) {
        range.fromPage = printer.fromPage();
        range.toPage = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        range.fromPage = range.toPage = currentPage() + 1;
    }
    // The print dialog may have changed the paper or the orientation, but the pages are already
    // laid out for m_layout, so it is set again.
    printer.setPageLayout(m_layout);
    TApplication::guard([&] { printPages(m_pages, m_pageSize, printer, range, m_title); });
}

void ReportPreviewDialog::chooseAndSave()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"),
                                                      QDir::home().filePath(QStringLiteral("relatorio.pdf")),
                                                      QStringLiteral("PDF files (*.pdf)"));
    // The path is empty when the file dialog is cancelled.
    if (!path.isEmpty())
        saveAsPdf(path);
}

// commit() is reached only when every page has been added; an exception before it goes on to the
// caller.
void ReportPreviewDialog::saveAsPdf(const QString &path)
{
    PdfOutput output(path, m_layout, m_pageSize, m_title);
    for (const ReportPage &page : m_pages)
        output.addPage(page);
    output.commit();
}

} // namespace tivelmar
