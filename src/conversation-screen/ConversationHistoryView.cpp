/*
 * Fills a dialog with saved conversations grouped under day headers, or with a placeholder when
 * there are none. rebuild() copies the store's list into m_shown and writes each row's index there
 * into its item, and conversationOf() turns a clicked, activated or current item back into a
 * conversation by that index. The store's change signal and a theme change both lead to rebuild(),
 * so the items and m_shown are replaced together. Colours of lasting widgets are set in restyle(),
 * those of rows and headers while they are built.
 */
#include "conversation-screen/ConversationHistoryView.h"

#include "chrome/CssRgba.h"
#include "chrome/SheetChrome.h"
#include "chrome/SymbolIcons.h"
#include "conversation-model/ConversationDays.h"
#include "conversation-model/ConversationStore.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Style sheets take a colour as text, so the opacity has to be written into the string; pixmaps
// get theirs through Color::withOpacity instead.
QString rgbaOf(const QString &hex, double opacity)
{
    return cssRgba(Color::fromHex(hex), opacity);
}

constexpr int SecondaryOpacityPercent = 60;

} // namespace

ConversationHistoryView::ConversationHistoryView(ConversationStore &store, PickAction onPick, ThemeStore &theme,
                                                 QWidget *parent)
    : QDialog(parent)
    , m_theme(theme)
    , m_store(store)
    , m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("conversationHistory"));
    setWindowTitle(tr("Conversations"));
    setMinimumSize(MinimumWidth, MinimumHeight);
    // Opens at 520 by 540, a little above the 480 by 420 minimum.
    resize(MinimumWidth + 40, MinimumHeight + 120);

    m_stack = new QStackedWidget;
    m_empty = makeEmptyState();
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("conversationList"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_list);

    // The callback given to the chrome ends in reject(), so leaving that way never runs m_onPick.
    m_chrome = SheetChrome::fill(
        this, m_stack, tr("Conversations"), [this] { reject(); }, m_theme);

    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (const auto conversation = conversationOf(item))
            pick(*conversation);
    });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (const auto conversation = conversationOf(item))
            pick(*conversation);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &ConversationHistoryView::showRowMenu);
    connect(&m_store, &ConversationStore::conversationsChanged, this, &ConversationHistoryView::rebuild);
    // Row labels and headers take their colours and fonts when they are made, so a theme change
    // has to build them again; restyle() alone reaches only the widgets that outlive a rebuild.
    connect(&m_theme, &ThemeStore::appearanceChanged, this, [this] {
        restyle();
        rebuild();
    });
    // Both calls need m_empty, m_list and m_stack, so they come after those are built.
    restyle();
    rebuild();
}

void ConversationHistoryView::open()
{
    setWindowModality(Qt::WindowModal);
    // The explicit rebuild() after the load means the sheet is redrawn before it shows, whether or
    // not loading raised the store's change signal.
    m_store.load(); // each presentation starts from the folder's content
    rebuild();
    QDialog::open();
}

// The object names given here are the keys restyle() looks the labels up by, and it uses the
// results without a null check, so a name must be changed in both places. Fonts, colours and the
// icon's pixmap are left to restyle().
QWidget *ConversationHistoryView::makeEmptyState()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("emptyState"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(10);
    // This stretch and its twin after the labels share the spare height, which keeps the group
    // centred vertically.
    column->addStretch(1);
    auto *icon = new QLabel(box);
    icon->setObjectName(QStringLiteral("emptyIcon"));
    icon->setAlignment(Qt::AlignCenter);
    auto *heading = new QLabel(tr("No saved conversations yet"), box);
    heading->setObjectName(QStringLiteral("emptyHeading"));
    heading->setAlignment(Qt::AlignCenter);
    auto *note = new QLabel(tr("Your chats are saved automatically and appear here."), box);
    note->setObjectName(QStringLiteral("emptyNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    for (QWidget *item : {static_cast<QWidget *>(icon), static_cast<QWidget *>(heading), static_cast<QWidget *>(note)})
        column->addWidget(item);
    column->addStretch(1);
    return box;
}

// Builds the widget laid over a list item: the title above a clock and date. It has no parent yet;
// rebuild() hands it to the list with setItemWidget().
QWidget *ConversationHistoryView::makeRowLabel(const SavedConversation &conversation)
{
    const ThemeStore &theme = m_theme;
    const Palette palette = theme.palette();
    auto *label = new QWidget;
    label->setObjectName(QStringLiteral("conversationRow"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents); // the whole row is the item
    auto *column = new QVBoxLayout(label);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(3);
    auto *title = new QLabel(label);
    title->setObjectName(QStringLiteral("rowTitle"));
    QFont titleFont = theme.font(0.95);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(palette.plain));
    // Keeps a title that contains markup from being rendered as rich text; its characters show as
    // they are.
    title->setTextFormat(Qt::PlainText);
    // One line, cut at the row's width by the label's elision below.
    title->setText(conversation.title);
    title->setMinimumWidth(0);
    // With an Ignored width the label's text no longer sets how wide the row wants to be, so a
    // long title cannot push the row beyond the list.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(title);

    auto *dateRow = new QHBoxLayout;
    dateRow->setSpacing(6);
    const QString secondary = rgbaOf(palette.plain, SecondaryOpacityPercent / 100.0);
    auto *clock = new QLabel(label);
    // Passing the device pixel ratio lets the icon be drawn for the screen's density, as restyle()
    // does for the large one.
    clock->setPixmap(SymbolIcons::pixmap(
        QStringLiteral("clock"), Color::withOpacity(Color::fromHex(palette.plain), 0.6), 10, devicePixelRatioF()));
    dateRow->addWidget(clock);
    auto *date = new QLabel(ConversationDays::rowDateText(conversation.updatedAt), label);
    date->setObjectName(QStringLiteral("rowDate"));
    date->setFont(theme.font(0.7));
    date->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
    dateRow->addWidget(date);
    dateRow->addStretch(1);
    column->addLayout(dateRow);
    return label;
}

// Clears the items and m_shown together, since each row's stored index is valid only for the
// m_shown it was built with. Anything that changes one without the other makes rows resolve to the
// wrong conversation.
void ConversationHistoryView::rebuild()
{
    m_list->clear();
    m_shown.clear();
    const QList<SavedConversation> conversations = m_store.conversations();
    m_stack->setCurrentWidget(conversations.isEmpty() ? m_empty : static_cast<QWidget *>(m_list));
    const Palette palette = m_theme.palette();
    for (const ConversationDays::Day &day : ConversationDays::sections(conversations)) {
        auto *header = new QListWidgetItem(day.title, m_list);
        // Without flags a header can be neither selected nor activated. It also gets no
        // ConversationRole, and that absence is how conversationOf() and sectionTitles() tell it
        // from a row.
        header->setFlags(Qt::NoItemFlags);
        QFont font = m_theme.font(0.8);
        font.setWeight(QFont::DemiBold);
        header->setFont(font);
        header->setForeground(Color::withOpacity(Color::fromHex(palette.plain), 0.6));
        header->setData(Qt::AccessibleTextRole, day.title);
        for (const SavedConversation &conversation : day.conversations) {
            auto *row = new QListWidgetItem(m_list);
            // The size before the append is the index the conversation is about to get, so this
            // must stay ahead of the append. With two days holding 2 and 1 conversations, list
            // rows 1, 2 and 4 store 0, 1 and 2, while rows 0 and 3 are headers.
            row->setData(ConversationRole, m_shown.size());
            row->setData(Qt::AccessibleTextRole, conversation.title);
            m_shown.append(conversation);
            QWidget *label = makeRowLabel(conversation);
            // The list does not measure item widgets, so the row's height has to be given from the
            // label's own size hint.
            row->setSizeHint(label->sizeHint());
            m_list->setItemWidget(row, label);
        }
    }
    // Elide titles to one line at the list's width.
    for (QLabel *title : m_list->findChildren<QLabel *>(QStringLiteral("rowTitle"))) {
        // Leaves 30 pixels for margins and never elides to less than 60: a 480 pixel viewport
        // gives 450, an 80 pixel one gives 60 rather than 50. The label's text is overwritten by
        // the cut form; the full title stays in m_shown and in the item's accessible text.
        const int width = m_list->viewport()->width() - 30;
        title->setText(title->fontMetrics().elidedText(title->text(), Qt::ElideRight, std::max(width, 60)));
    }
}

void ConversationHistoryView::restyle()
{
    const Palette palette = m_theme.palette();
    const QString secondary = rgbaOf(palette.plain, SecondaryOpacityPercent / 100.0);
    auto *icon = m_empty->findChild<QLabel *>(QStringLiteral("emptyIcon"));
    icon->setPixmap(SymbolIcons::pixmap(QStringLiteral("bubble.left.and.bubble.right"),
                                        Color::withOpacity(Color::fromHex(palette.plain), 0.6), 38,
                                        devicePixelRatioF()));
    auto *heading = m_empty->findChild<QLabel *>(QStringLiteral("emptyHeading"));
    QFont headline = m_theme.font(1.0);
    headline.setWeight(QFont::DemiBold);
    heading->setFont(headline);
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(palette.plain));
    auto *note = m_empty->findChild<QLabel *>(QStringLiteral("emptyNote"));
    note->setFont(m_theme.font(0.85));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
    // The sheet's own background behind the list and the empty state, in either theme.
    setStyleSheet(QStringLiteral("#conversationHistory, #emptyState { background: %1; }").arg(palette.background));
    // The arguments go by number, not by place in the text: %1 is the border, %2 the accent tint
    // and %3 the background, although %3 appears first.
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: %3; border: none; outline: none; }"
                                         " QListWidget::item { border-bottom: 1px solid %1; }"
                                         " QListWidget::item:selected, QListWidget::item:hover { background: %2; }")
                              .arg(rgbaOf(palette.border, 0.6), rgbaOf(palette.accent, 0.12), palette.background));
}

// Gives no value for a null item, a header without an index, or an index outside m_shown: with
// three rows shown, 0 to 2 resolve and 3 does not. The result is a copy, so a caller can still use
// it after a rebuild has cleared m_shown.
std::optional<SavedConversation> ConversationHistoryView::conversationOf(const QListWidgetItem *item) const
{
    if (!item)
        return std::nullopt;
    const QVariant index = item->data(ConversationRole);
    if (!index.isValid() || index.toInt() < 0 || index.toInt() >= m_shown.size())
        return std::nullopt;
    return m_shown[index.toInt()];
}

QList<SavedConversation> ConversationHistoryView::rowConversations() const
{
    return m_shown;
}

// Reads the titles back from the list itself, taking the items that carry no row index.
QStringList ConversationHistoryView::sectionTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_list->count(); ++i) {
        if (!m_list->item(i)->data(ConversationRole).isValid())
            titles.append(m_list->item(i)->text());
    }
    return titles;
}

// The action runs before the dialog closes with an accepted result; an empty action just closes
// it.
void ConversationHistoryView::pick(const SavedConversation &conversation)
{
    if (m_onPick)
        m_onPick(conversation);
    accept();
}

// The caller should pass its own copy, not a reference into m_shown, because the store's change
// signal can clear that list during the call.
void ConversationHistoryView::remove(const SavedConversation &conversation)
{
    // The store rereads the folder; a file it could not remove keeps its row.
    m_store.remove(conversation);
}

// The position is in viewport coordinates, which itemAt() expects and which are mapped to the
// screen for the menu. Headers and empty ground get no menu.
void ConversationHistoryView::showRowMenu(const QPoint &position)
{
    const auto conversation = conversationOf(m_list->itemAt(position));
    if (!conversation)
        return;
    QMenu menu(this);
    const Palette palette = m_theme.palette();
    QAction *remove
        = menu.addAction(SymbolIcons::icon(QStringLiteral("trash"), Color::fromHex(palette.error), 14), tr("Delete"));
    // exec() runs its own event loop, so the list may be rebuilt while the menu is open; the
    // copied conversation stays valid. Dismissing the menu returns null and removes nothing. The
    // local action hides the method of the same name, hence this->.
    if (menu.exec(m_list->viewport()->mapToGlobal(position)) == remove)
        this->remove(*conversation);
}

// Delete and Backspace are taken only when the current item is a conversation. Otherwise they go
// on to QDialog with the other keys, which keeps Escape closing the sheet.
void ConversationHistoryView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        if (const auto conversation = conversationOf(m_list->currentItem())) {
            remove(*conversation);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
