/*
 * Runs a search strip inside a registration window. The constructor builds the strip and its
 * shortcuts, and bind must follow before any search, since findNext uses m_table. Opening
 * remembers the focused control and how far the window grew; closing undoes both. Every change of
 * the answer line goes through showStatus, and every showing or hiding after construction through
 * showStrip.
 */
#include "forms/findbox.h"

#include "data/ttable.h"
#include "storage/fieldkind.h"
#include "toolkit/accessiblerole.h"
#include "toolkit/tapplication.h"
#include "toolkit/tform.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>
#include <algorithm>

namespace tivelmar {

const QString FindBox::notFoundMessage = QStringLiteral("Nenhum registro encontrado");

FindBox::FindBox(TForm &window, Settings settings)
    : QFrame(nullptr)
    , m_window(window)
    , m_strip(new QToolBar(&window))
    , m_settings(std::move(settings))
    , m_text(new QLineEdit(this))
    , m_status(new QLabel(this))
{
    readWithRole<FindBox, QAccessible::Pane>(); // a panel over the window, not a window frame
    setObjectName(QStringLiteral("FindBox"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // Text and answer side by side: the strip keeps its height whatever the answer.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(8);
    m_text->setObjectName(QStringLiteral("FindText"));
    m_text->setAccessibleName(QStringLiteral("Localizar"));
    m_text->setPlaceholderText(QStringLiteral("Localizar"));
    m_text->setFixedWidth(220);
    // Reached by Ctrl+F only: the window's tab order stays as its definition has it.
    m_text->setFocusPolicy(Qt::ClickFocus);
    m_text->installEventFilter(this);
    m_status->setObjectName(QStringLiteral("FindStatus"));
    layout->addWidget(m_text);
    layout->addWidget(m_status);
    layout->addStretch(1);
    showStatus({});
    m_strip->setObjectName(QStringLiteral("FindStrip"));
    m_strip->setMovable(false);
    m_strip->setFloatable(false);
    m_strip->toggleViewAction()->setVisible(false); // no menu of strips on a right click
    // The strip takes the box over as its child, so the window ends up owning both through
    // m_strip.
    m_strip->addWidget(this);
    window.addToolBar(Qt::TopToolBarArea, m_strip);
    m_strip->hide();

    connect(m_text, &QLineEdit::returnPressed, this, [this] { TApplication::guard([this] { findNext(); }); });
    // textEdited fires for typing, not for setText; an answer about the former text goes as soon
    // as the text changes.
    connect(m_text, &QLineEdit::textEdited, this, [this] { showStatus({}); });
    auto *open = new QShortcut(QKeySequence::Find, &window);
    open->setContext(Qt::WindowShortcut);
    connect(open, &QShortcut::activated, this, [this] { TApplication::guard([this] { openBox(); }); });
    auto *next = new QShortcut(QKeySequence::FindNext, &window);
    next->setContext(Qt::WindowShortcut);
    connect(next, &QShortcut::activated, this, [this] {
        TApplication::guard([this] {
            // F3 on a closed box searches for the text left from last time. If opening throws, no
            // search is made.
            if (!isOpen())
                openBox();
            findNext();
        });
    });
}

void FindBox::bind()
{
    m_table = m_window.component<TTable>(m_settings.table);
}

void FindBox::openBox()
{
    // On a box already open this part is skipped, so the control remembered at the first opening
    // is kept.
    if (!isOpen()) {
        QWidget *focused = m_window.focusWidget();
        m_focusBefore = focused && focused != m_text ? focused : nullptr;
        showStatus({});
        // The strip is shown before the focus moves, as a hidden widget cannot take it; a refusal
        // therefore has to hide it again.
        showStrip(true);
    }
    try {
        m_window.focusControl(m_text);
    } catch (...) {
        showStrip(false);
        throw;
    }
    m_text->selectAll();
}

bool FindBox::findNext()
{
    const QString text = m_text->text().trimmed();
    if (text.isEmpty())
        return false;
    storage::FindSpec find{m_settings.textField, text, m_settings.numberField, std::nullopt};
    // Without a number field, find.number stays nullopt and the name alone is searched.
    if (!m_settings.numberField.isEmpty())
        find.number = fieldtext::parseNumber(text, QLocale());
    const bool found = m_table->findNext(find);
    showStatus(found ? QString() : notFoundMessage);
    return found;
}

void FindBox::closeBox()
{
    showStrip(false);
    // m_focusBefore is a QPointer, so a control destroyed in the meantime reads as null. The focus
    // is set after hiding, because hiding a focused widget makes Qt move the focus by itself.
    if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;
}

void FindBox::showStatus(const QString &line)
{
    m_status->setText(line);
    m_status->setVisible(!line.isEmpty());
    if (m_text->accessibleDescription() != line)
        m_text->setAccessibleDescription(line);
}

QString FindBox::statusText() const
{
    // A closed box reports an empty line, since its label is not visible then.
    return m_status->isVisible() ? m_status->text() : QString();
}

bool FindBox::isOpen() const
{
    // isHidden tells whether the strip itself was hidden; isVisible would also be false while the
    // whole window is not shown.
    return !m_strip->isHidden();
}

void FindBox::showStrip(bool shown)
{
    if (shown == isOpen())
        return;
    // The window grows by the strip, so that its controls keep their room; a window that fills
    // its screen already gives the strip its controls' room instead (they scroll if they must).
    const bool mayGrow = !(m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    if (!shown) {
        m_strip->hide();
        // Takes back exactly what opening added, which may be less than the strip's height or
        // nothing.
        if (m_grownBy > 0)
            m_window.resize(m_window.width(), m_window.height() - m_grownBy);
        m_grownBy = 0;
        return;
    }
    m_strip->show();
    if (!mayGrow)
        return;
    const int wanted = m_strip->sizeHint().height();
    const QScreen *screen = m_window.screen();
    const int room =
        screen ? screen->availableGeometry().bottom() - m_window.frameGeometry().bottom() : wanted;
    // With a strip 30 high and 20 left below the window, the window grows by 20. A window reaching
    // past the usable screen gives a negative room, which becomes 0.
    m_grownBy = std::clamp(room, 0, wanted);
    if (m_grownBy > 0)
        m_window.resize(m_window.width(), m_window.height() + m_grownBy);
}

bool FindBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        closeBox();
        // Escape ends here, so the window does not act on it too.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tivelmar
