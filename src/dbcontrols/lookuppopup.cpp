#include "dbcontrols/lookuppopup.h"

#include "dbcontrols/lookuplistmodel.h"
#include "dbcontrols/lookuplistview.h"
#include "toolkit/tapplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tivelmar {

LookupPopup::LookupPopup(QWidget &box, LookupListModel &model)
    : QFrame(&box, Qt::Popup)
    , m_box(box)
    , m_model(model)
    , m_view(new LookupListView(model, this))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // the list is as high as its rows
    m_view->setMinimumSize(1, 1);
    layout->addWidget(m_view);
    m_view->setFrameStyle(QFrame::NoFrame);
    m_view->setModel(&m_model);
    m_view->setUniformItemSizes(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    setFocusProxy(m_view);
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            TApplication::guard([&] { emit accepted(index.row()); });
    });
    // Scrolling up to the first row read brings in the page before it. The scroll bar calls from
    // inside Qt, so a failed read is shown here.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == m_view->verticalScrollBar()->minimum() && m_model.canFetchPrevious())
            TApplication::guard([&] {
                const int added = m_model.fetchPrevious();
                m_view->verticalScrollBar()->setValue(value + added);
            });
    });
}

int LookupPopup::rowHeight() const
{
    return m_model.rowHeight();
}

int LookupPopup::visibleRowCount() const
{
    const int rows = m_model.rowCount();
    return m_model.holdsAll() && rows >= 1 && rows < visibleRows ? rows : visibleRows;
}

void LookupPopup::popUp(int place)
{
    setFont(m_box.font());
    m_view->setFont(m_box.font());
    m_model.setRowHeight(m_view->fontMetrics().height() + 2);
    const int height = visibleRowCount() * rowHeight() + 2 * (lineWidth() + 1);
    const QRect screen = m_box.screen() ? m_box.screen()->availableGeometry() : QRect();
    QPoint at = m_box.mapToGlobal(QPoint(0, m_box.height()));
    if (screen.isValid() && at.y() + height > screen.bottom() + 1)
        at = m_box.mapToGlobal(QPoint(0, -height));
    setGeometry(QRect(at, QSize(m_box.width(), height)));
    show();
    m_view->setFocus(Qt::PopupFocusReason);
    select(place);
}

void LookupPopup::select(int place)
{
    if (place < 0 || place >= m_model.rowCount()) {
        m_view->clearSelection();
        return;
    }
    const QModelIndex index = m_model.index(place);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index, QAbstractItemView::PositionAtTop);
    // Keep a full list's worth of rows below when the row is near the end of what was read.
    if (m_model.rowCount() - place < visibleRows && m_model.canFetchMore({}))
        m_model.fetchMore({});
    m_view->scrollTo(m_model.index(place), QAbstractItemView::EnsureVisible);
}

int LookupPopup::selectedPlace() const
{
    return m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

void LookupPopup::fetchBeforeIfNear(int rows)
{
    if (selectedPlace() < rows && m_model.canFetchPrevious())
        m_model.fetchPrevious();
}

bool LookupPopup::navigate(int key)
{
    const int place = selectedPlace();
    switch (key) {
    case Qt::Key_Home:
        select(m_model.resetToStart());
        return true;
    case Qt::Key_End:
        select(m_model.resetToEnd());
        return true;
    case Qt::Key_Up:
        fetchBeforeIfNear(1);
        break;
    case Qt::Key_PageUp:
        fetchBeforeIfNear(visibleRows);
        break;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        if (m_model.rowCount() - place <= visibleRows && m_model.canFetchMore({}))
            m_model.fetchMore({});
        break;
    default:
        return false;
    }
    if (place < 0 && m_model.rowCount() > 0) {
        select(0);
        return true;
    }
    return false; // the view moves the selection
}

bool LookupPopup::eventFilter(QObject *watched, QEvent *event)
{
    // Called by Qt for every event of the program while the list is open: nothing may unwind
    // through it.
    bool handled = false;
    if (!TApplication::guard([&] { handled = filter(watched, event); }))
        return true;
    return handled;
}

bool LookupPopup::filter(QObject *watched, QEvent *event)
{
    // A press on another control closes the list without a change, also where the platform
    // hands the press to that control rather than to the pop-up; one on the box only closes it.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *target = static_cast<QWidget *>(watched);
        if (target != this && !isAncestorOf(target)) {
            hide();
            return target == &m_box;
        }
    }
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_F4 ||
            ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && (modifiers & Qt::AltModifier)) ||
            key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            hide();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const int place = selectedPlace();
            if (place >= 0)
                emit accepted(place);
            else
                hide();
            return true;
        }
        if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
            if (navigate(key->key()))
                return true;
            switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                return false;
            default:
                break;
            }
        }
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint() &&
            !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            emit typed(text);
        return true; // no other key reaches the view (it would search or move on its own)
    }
    return QFrame::eventFilter(watched, event);
}

void LookupPopup::mousePressEvent(QMouseEvent *event)
{
    // A click on the box closes the list without opening it again.
    const QPoint onBox = m_box.mapFromGlobal(event->globalPosition().toPoint());
    setAttribute(Qt::WA_NoMouseReplay, m_box.rect().contains(onBox));
    QFrame::mousePressEvent(event);
}

void LookupPopup::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    qApp->installEventFilter(this);
}

void LookupPopup::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QFrame::hideEvent(event);
    emit closed();
}

} // namespace tivelmar
