#include "toolkit/screenfit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace tivelmar {

namespace {
// The room kept at the bar's ends, and the least gap between its buttons, when they draw closer.
constexpr int barMargin = 4;
} // namespace

ScreenFit::ScreenFit(QMainWindow &window)
    : QObject(&window)
    , m_window(window)
{
    window.installEventFilter(this);
}

void ScreenFit::fit(const QMargins &frame)
{
    const QScreen *screen = m_window.screen();
    if (!screen || m_designed.isEmpty() ||
        (m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // Fitted before the window manager framed the window: fitted again by the frame it has.
    m_frameUnknown = frame.isNull();
    const QRect available = screen->availableGeometry();
    const QSize room = available.size().shrunkBy(frame);
    const int menuHeight = m_window.menuWidget() ? m_window.menuWidget()->sizeHint().height() : 0;
    const QSize wanted(m_designed.width(), m_designed.height() + menuHeight);
    if (!m_scroll && wanted.width() <= room.width() && wanted.height() <= room.height())
        return;
    startScrolling();
    // As large as the controls and the bar want, scroll bars included, within the room there is.
    const QSize controls = m_scroll->widget()->minimumSize();
    const int bar = m_bar && m_bar->parentWidget() != m_scroll->widget() ? m_bar->height() : 0;
    const int scrollBar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    const bool narrow = controls.width() > room.width();
    const bool low = controls.height() + bar + menuHeight + (narrow ? scrollBar : 0) > room.height();
    const QSize whole(controls.width() + (low ? scrollBar : 0),
                      controls.height() + bar + menuHeight + (narrow ? scrollBar : 0));
    const QSize size = whole.boundedTo(room);
    if (size != m_window.size())
        m_window.resize(size);
    // Inside the available area, as near to where it stands as it can be (a window's position
    // is its frame's).
    const QSize framed = size.grownBy(frame);
    const QPoint place(std::clamp(m_window.x(), available.left(), available.right() + 1 - framed.width()),
                       std::clamp(m_window.y(), available.top(), available.bottom() + 1 - framed.height()));
    if (place != m_window.pos())
        m_window.move(place);
}

void ScreenFit::startScrolling()
{
    if (m_scroll)
        return;
    // Moving controls to other parents changes the tab order: it is put back as it was.
    QList<QWidget *> chain;
    for (QWidget *w = m_window.nextInFocusChain(); w && w != &m_window; w = w->nextInFocusChain())
        chain.append(w);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("fittedBody"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("clientScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    QWidget *client = m_window.takeCentralWidget();
    // A bar along the client area's bottom takes its strip with it.
    const int barStrip = m_bar && m_bar->parentWidget() == client ? m_bar->height() : 0;
    client->setMinimumSize(m_designed.width(), m_designed.height() - barStrip);
    m_scroll->setWidget(client);
    layout->addWidget(m_scroll, 1);
    if (m_bar)
        pinBar(*body);
    m_window.setCentralWidget(body);
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_scroll && m_scroll->widget() && m_scroll->widget()->isAncestorOf(now))
            m_scroll->ensureWidgetVisible(now, 8, 8);
    });
}

void ScreenFit::pinBar(QWidget &body)
{
    for (QAbstractButton *button :
         m_bar->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        m_buttons.append({button, button->geometry()});
    std::sort(m_buttons.begin(), m_buttons.end(),
              [](const auto &a, const auto &b) { return a.second.left() < b.second.left(); });
    const int height = m_bar->height();
    m_bar->setParent(&body);
    m_bar->setFixedHeight(height);
    body.layout()->addWidget(m_bar);
    m_bar->show();
    m_bar->installEventFilter(this);
}

void ScreenFit::placeBarButtons()
{
    int designedEnd = 0;
    int widths = 0;
    for (const auto &[button, designed] : std::as_const(m_buttons)) {
        designedEnd = std::max(designedEnd, designed.right() + 1 + barMargin);
        widths += designed.width();
    }
    const bool roomy = m_bar->width() >= designedEnd;
    const int count = int(m_buttons.size());
    const int room = m_bar->width() - 2 * barMargin;
    // Narrower than the buttons side by side: each gives up its share, so that none leaves the bar.
    const auto width = [&](const QRect &designed) {
        return widths > room ? int(qint64(std::max(0, room)) * designed.width() / widths) : designed.width();
    };
    const int gap = count > 1 ? std::max(0, (room - widths) / (count - 1)) : 0;
    int x = barMargin;
    for (const auto &[button, designed] : std::as_const(m_buttons)) {
        if (!button)
            continue;
        button->setGeometry(roomy ? designed : QRect(x, designed.top(), width(designed), designed.height()));
        x += width(designed) + gap;
    }
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && event->type() == QEvent::Resize)
        placeBarButtons();
    if (watched == &m_window && m_frameUnknown &&
        (event->type() == QEvent::Move || event->type() == QEvent::WindowActivate ||
         event->type() == QEvent::Show) &&
        m_window.windowHandle() && !m_window.windowHandle()->frameMargins().isNull())
        fit(m_window.windowHandle()->frameMargins());
    return QObject::eventFilter(watched, event);
}

} // namespace tivelmar
