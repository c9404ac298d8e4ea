/*
 * Shows the run's to-do list as a card with a summary line, one page of rows and, from two pages
 * on, a pager. The items come from the live run and the page number from the screen's state; the
 * card keeps only the last list it saw, to tell a changed list from a new one. Clicks write to the
 * model or the state and never touch the rows directly. Their signals lead back to rebuild, which
 * makes the whole body anew.
 */
#include "conversation-screen/TodoChecklist.h"

#include "chrome/SymbolIcons.h"
#include "conversation-model/TerminalViewModel.h"
#include "core/LaterSync.h"
#include "conversation-screen/SystemColors.h"
#include "conversation-screen/TerminalViewState.h"
#include "conversation-screen/TodoPaging.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int SymbolSize = 13; // the second caption size

QLabel *symbolLabel(const QString &name, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // Drawn for the parent's pixel ratio so it stays sharp on dense screens, while the fixed size
    // below is in logical pixels.
    label->setPixmap(SymbolIcons::pixmap(name, colour, SymbolSize, parent->devicePixelRatioF()));
    label->setFixedSize(SymbolSize, SymbolSize);
    return label;
}

QToolButton *symbolButton(const QString &name, const QColor &colour, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::icon(name, colour, SymbolSize));
    button->setIconSize(QSize(SymbolSize, SymbolSize));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

TodoChecklist::TodoChecklist(TerminalViewModel &vm, TerminalViewState &state, ThemeStore &theme, QWidget *parent)
    : RoundedPanel(10, parent)
    , m_theme(theme)
    , m_vm(vm)
    , m_state(state)
    , m_seen(vm.liveRun().todos())
{
    setObjectName(QStringLiteral("todoChecklist"));
    setContentsMargins(8, 0, 8, 4);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 8, 12, 8);
    m_layout->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    const QColor accent = withOpacity(Color::fromHex(m_theme.palette().accent), 0.85);
    header->addWidget(symbolLabel(QStringLiteral("checklist"), accent, this));
    m_summary = new QLabel(this);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setObjectName(QStringLiteral("todoSummary"));
    m_summary->setFont(m_theme.font(0.8));
    m_summary->setStyleSheet(textColorCss(accent));
    header->addWidget(m_summary);
    header->addStretch(1);
    m_clear = symbolButton(QStringLiteral("xmark.circle.fill"), accent, this);
    m_clear->setObjectName(QStringLiteral("clearTodos"));
    m_clear->setAccessibleName(tr("Clear task list"));
    m_clear->setToolTip(tr("Clear task list"));
    // Dims the icon while a run disables the button. The button takes ownership of the effect; the
    // pointer is kept so that rebuild can change the opacity.
    m_clearOpacity = new QGraphicsOpacityEffect(m_clear);
    m_clear->setGraphicsEffect(m_clearOpacity);
    connect(m_clear, &QToolButton::clicked, this, [this] { m_vm.liveRun().clearTodos(); });
    header->addWidget(m_clear);
    m_layout->addLayout(header);

    connect(&m_vm.liveRun(), &LiveRun::todosChanged, this, &TodoChecklist::todosChanged);
    // The running look comes a pass after a run starts or ends, with the rest of the screen's.
    auto *runningSync = new LaterSync(m_vm.later(), this, [this] { rebuild(); });
    connect(&m_vm.agentRun(), &AgentRun::isRunningChanged, runningSync, &LaterSync::request);
    connect(&m_state, &TerminalViewState::todoPageChanged, this, &TodoChecklist::rebuild);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &TodoChecklist::rebuild);
    // Fills the card at once, since the connections above bring nothing until something changes.
    rebuild();
}

// The list a card comes up with is not a change; a list that turns from empty
// to non-empty brings the card up afresh.
void TodoChecklist::todosChanged()
{
    const QList<TodoItem> todos = m_vm.liveRun().todos();
    // Both lists must hold items. Going from three items to three others, or to the same ones with
    // a new status, counts as a change; going from empty to three does not, and leaves the page
    // alone.
    const bool changedWhileShown = !m_seen.isEmpty() && !todos.isEmpty() && todos != m_seen;
    // Remembered in every case, an empty list too, so that the next list after a clearing counts
    // as new.
    m_seen = todos;
    if (changedWhileShown) {
        // Without a page to go to, the one the user is on stays.
        if (const auto page = TodoPaging::firstOpenPage(todos))
            m_state.setTodoPage(*page);
    }
    // Called even after setTodoPage, which signals nothing when the number stays the same, though
    // the items have changed.
    rebuild();
}

void TodoChecklist::rebuild()
{
    const Palette palette = m_theme.palette();
    setColors(Color::fromHex(palette.surface), withOpacity(Color::fromHex(palette.accent), 0.25));

    const QList<TodoItem> todos = m_vm.liveRun().todos();
    const bool running = m_vm.agentRun().isRunning();
    m_summary->setText(TodoPaging::summary(todos, running));
    // The list can't be cleared during a run; the button is disabled and faded together.
    m_clear->setEnabled(!running);
    m_clearOpacity->setOpacity(running ? 0.3 : 1.0);

    delete m_body;
    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(4);
    m_layout->addWidget(m_body);
    m_shownItems.clear();
    m_pageButtons.clear();
    // The pager buttons belonged to the old body. These stay null when the list fits on one page,
    // so code using them has to check.
    m_previous = m_next = nullptr;

    const int pages = TodoPaging::pageCount(int(todos.size()));
    const int current = TodoPaging::currentPage(m_state.todoPage(), int(todos.size()));
    // The indexes point into the same copy of the list that gave the page count, so rows and pager
    // agree.
    for (int index : TodoPaging::pageIndexes(current, int(todos.size())))
        addRow(todos.at(index));
    if (pages >= 2)
        addPager(pages, current);
}

void TodoChecklist::addRow(const TodoItem &item)
{
    // Filled on the first row ever shown and shared by all cards. The colours are system colours,
    // so a theme change doesn't have to reach this table.
    static const QHash<TodoItem::Status, std::pair<QString, QColor>> symbols = {
        {TodoItem::Status::pending, {QStringLiteral("circle"), SystemColors::gray()}},
        {TodoItem::Status::in_progress, {QStringLiteral("circle.lefthalf.filled"), SystemColors::yellow()}},
        {TodoItem::Status::completed, {QStringLiteral("checkmark.circle.fill"), SystemColors::green()}},
    };
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // A status missing from the table would give an empty symbol name and an invalid colour, so a
    // new status needs a row above. The returned pair is a temporary, kept alive by the reference.
    const auto &[symbol, colour] = symbols.value(item.status);
    row->addWidget(symbolLabel(symbol, colour, m_body));
    auto *text = new QLabel(item.content, m_body);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    QFont font = m_theme.font(0.9);
    const bool done = item.status == TodoItem::Status::completed;
    font.setStrikeOut(done);
    text->setFont(font);
    text->setStyleSheet(textColorCss(done ? SystemColors::gray() : SystemColors::white(0.85)));
    row->addWidget(text, 1);
    // The cast relies on rebuild giving m_body a QVBoxLayout before it adds rows; addPager depends
    // on the same.
    static_cast<QVBoxLayout *>(m_body->layout())->addLayout(row);
    m_shownItems.append(item.content);
}

void TodoChecklist::addPager(int pageCount, int current)
{
    const QColor accent = withOpacity(Color::fromHex(m_theme.palette().accent), 0.85);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(4);
    m_previous = symbolButton(QStringLiteral("chevron.left"), accent, m_body);
    m_previous->setObjectName(QStringLiteral("previousTodoPage"));
    // Pages count from 0. With three pages and current 1, both arrows work; on page 0 this one is
    // off, and on page 2 the next one is, as 2 + 1 is not below 3.
    m_previous->setEnabled(current > 0);
    // The page is captured by value. That holds because every page change rebuilds the pager with
    // new handlers.
    connect(m_previous, &QToolButton::clicked, this,
            [this, current] { m_state.setTodoPage(std::max(0, current - 1)); });
    row->addWidget(m_previous);
    row->addStretch(1);
    for (int page = 0; page < pageCount; ++page) {
        auto *button = new QToolButton(m_body);
        // Labels count from 1, while the handler below passes on the page counted from 0: the
        // button "2" sets page 1.
        button->setText(QString::number(page + 1));
        button->setFont(m_theme.font(0.75));
        button->setMinimumWidth(18);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setChecked(page == current);
        const QColor fill = page == current ? withOpacity(accent, 0.25 / 0.85) : QColor(Qt::transparent);
        const QColor text = page == current ? Color::fromHex(m_theme.palette().accent) : SystemColors::gray();
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 4px; padding: 2px 4px;"
                                             " background: rgba(%1,%2,%3,%4); %5 }")
                                  .arg(fill.red())
                                  .arg(fill.green())
                                  .arg(fill.blue())
                                  .arg(fill.alphaF())
                                  .arg(textColorCss(text)));
        connect(button, &QToolButton::clicked, this, [this, page] { m_state.setTodoPage(page); });
        m_pageButtons.append(button);
        row->addWidget(button);
    }
    // Together with the stretch after the left arrow, this keeps the numbers in the middle and the
    // arrows at the edges.
    row->addStretch(1);
    m_next = symbolButton(QStringLiteral("chevron.right"), accent, m_body);
    m_next->setObjectName(QStringLiteral("nextTodoPage"));
    m_next->setEnabled(current + 1 < pageCount);
    connect(m_next, &QToolButton::clicked, this,
            [this, current, pageCount] { m_state.setTodoPage(std::min(current + 1, pageCount - 1)); });
    row->addWidget(m_next);
    static_cast<QVBoxLayout *>(m_body->layout())->addLayout(row);
}

QString TodoChecklist::summaryText() const
{
    return m_summary->text();
}

QStringList TodoChecklist::shownItems() const
{
    // Holds the texts of the current page only, in row order, as addRow collected them during the
    // last rebuild.
    return m_shownItems;
}
