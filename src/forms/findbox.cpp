#include "forms/findbox.h"

#include "data/fieldkind.h"
#include "data/ttable.h"
#include "toolkit/accessiblerole.h"
#include "toolkit/tapplication.h"
#include "toolkit/tform.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace tivelmar {

const QString FindBox::notFoundMessage = QStringLiteral("Nenhum registro encontrado");

FindBox::FindBox(TForm &window, Settings settings)
    : QFrame(window.clientArea())
    , m_window(window)
    , m_settings(std::move(settings))
    , m_text(new QLineEdit(this))
    , m_status(new QLabel(this))
{
    readWithRole<FindBox, QAccessible::Pane>(); // a panel over the window, not a window frame
    setObjectName(QStringLiteral("FindBox"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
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
    showStatus({});
    hide();
    window.clientArea()->installEventFilter(this);

    connect(m_text, &QLineEdit::returnPressed, this, [this] { TApplication::guard([this] { findNext(); }); });
    connect(m_text, &QLineEdit::textEdited, this, [this] { showStatus({}); });
    auto *open = new QShortcut(QKeySequence::Find, &window);
    open->setContext(Qt::WindowShortcut);
    connect(open, &QShortcut::activated, this, [this] { TApplication::guard([this] { openBox(); }); });
    auto *next = new QShortcut(QKeySequence::FindNext, &window);
    next->setContext(Qt::WindowShortcut);
    connect(next, &QShortcut::activated, this, [this] {
        TApplication::guard([this] {
            if (isHidden())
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
    if (isHidden()) {
        QWidget *focused = m_window.focusWidget();
        m_focusBefore = focused && focused != m_text ? focused : nullptr;
        showStatus({});
        place();
        show();
        raise();
    }
    try {
        m_window.focusControl(m_text);
    } catch (...) {
        hide();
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
    if (!m_settings.numberField.isEmpty())
        find.number = fieldtext::parseNumber(text, QLocale());
    const bool found = m_table->findNext(find);
    showStatus(found ? QString() : notFoundMessage);
    place();
    return found;
}

void FindBox::closeBox()
{
    hide();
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
    return m_status->isVisible() ? m_status->text() : QString();
}

void FindBox::place()
{
    adjustSize();
    const QWidget *area = parentWidget();
    move(qMax(0, area->width() - width() - 8), 2);
}

bool FindBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        closeBox();
        return true;
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

} // namespace tivelmar
