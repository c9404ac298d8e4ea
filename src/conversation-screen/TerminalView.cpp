#include "conversation-screen/TerminalView.h"

#include "conversation-model/ConversationStore.h"
#include "conversation-model/PromptAttachment.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/HeaderBar.h"
#include "conversation-screen/QueuedNotesTray.h"
#include "conversation-screen/TranscriptList.h"
#include "core/AppLog.h"
#include "core/AppRouter.h"
#include "core/Color.h"
#include "core/ThemeStore.h"
#include "render/FullScreenHTML.h"
#include "render/ShimmerBox.h"
#include "render/StreamingText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr QChar RecordSeparator(0x1E);

QString css(QColor color, double opacity)
{
    color.setAlphaF(opacity);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}
} // namespace

TerminalView::TerminalView(TerminalViewModel *vm, QWidget *parent)
    : QWidget(parent)
    , m_vm(vm ? vm : new TerminalViewModel(this))
{
    setObjectName(QStringLiteral("terminalView"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new HeaderBar(*m_vm, this);
    column->addWidget(m_header);
    connect(m_header, &HeaderBar::helpRequested, this, [this] { openHelp(); });
    connect(m_header, &HeaderBar::historyRequested, this, &TerminalView::openHistory);

    TranscriptList::CardHandlers handlers;
    handlers.onCommand = [this](const QString &line) { runCardCommand(line); };
    handlers.onFill = [this](const QString &text) {
        m_vm->setInputText(text);
        m_composer->inputField()->setFocus();
    };
    handlers.onAction = [this](const QString &json) {
        if (!m_vm->isRunning())
            m_vm->runAction(QString::fromLatin1(json.toUtf8().toBase64()));
    };
    m_transcript = new TranscriptList(*m_vm, handlers, this);
    column->addWidget(m_transcript, 1);
    buildLiveRegions(this, column);

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("composerDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    m_tray = new QueuedNotesTray(*m_vm, this);
    column->addWidget(m_tray);
    m_composer = new Composer(*m_vm, this);
    column->addWidget(m_composer);

    connect(m_transcript, &TranscriptList::tapped, this, [this] { m_composer->inputField()->clearFocus(); });
    connect(m_composer, &Composer::filePickerRequested, this, [this] {
        attachFiles(QFileDialog::getOpenFileNames(this, tr("Attach files")));
    });
    connect(&AppRouter::shared(), &AppRouter::pendingCommandChanged, this, &TerminalView::takePendingCommand);
    connect(&ThemeStore::shared(), &ThemeStore::appearanceChanged, this, &TerminalView::restyle);
    connect(m_vm, &TerminalViewModel::linesChanged, this, [this] {
        appLog(QStringLiteral("🎨 TerminalView body rendering - lines: %1").arg(m_vm->lines().size()));
    });
    restyle();
    // A command posted before the screen existed runs now.
    takePendingCommand();
}

void TerminalView::buildLiveRegions(QWidget *parent, QVBoxLayout *column)
{
    const ThemeStore &theme = ThemeStore::shared();
    m_thinkingStrip = new QWidget(parent);
    m_thinkingStrip->setObjectName(QStringLiteral("thinkingStrip"));
    m_thinkingStrip->setAttribute(Qt::WA_StyledBackground);
    auto *thinking = new QVBoxLayout(m_thinkingStrip);
    thinking->setContentsMargins(10, 6, 10, 6);
    thinking->setSpacing(2);
    auto *thinkingHeader = new QLabel(QStringLiteral("💭 Thinking…"), m_thinkingStrip);
    thinkingHeader->setObjectName(QStringLiteral("thinkingHeader"));
    thinking->addWidget(thinkingHeader);
    m_thinkingText = new QLabel(m_thinkingStrip);
    m_thinkingText->setObjectName(QStringLiteral("thinkingText"));
    m_thinkingText->setWordWrap(true);
    m_thinkingText->setTextFormat(Qt::PlainText);
    m_thinkingText->setMaximumHeight(120);
    m_thinkingText->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    thinking->addWidget(m_thinkingText);
    column->addWidget(m_thinkingStrip);

    m_liveBox = new QWidget(parent);
    m_liveBox->setObjectName(QStringLiteral("liveReplyBox"));
    m_liveBox->setAttribute(Qt::WA_StyledBackground);
    auto *live = new QVBoxLayout(m_liveBox);
    live->setContentsMargins(10, 6, 10, 8);
    auto *liveHeader = new QLabel(QStringLiteral("✍️ Replying…"), m_liveBox);
    liveHeader->setObjectName(QStringLiteral("liveReplyHeader"));
    live->addWidget(liveHeader);
    m_liveText = new StreamingText(QString(), theme.font(1.0), Color::fromHex(theme.palette().plain), 1100, 0.3, m_liveBox);
    m_liveText->setMaximumHeight(180);
    live->addWidget(m_liveText);
    column->addWidget(m_liveBox);

    m_shimmerHolder = new QWidget(parent);
    auto *holder = new QVBoxLayout(m_shimmerHolder);
    holder->setContentsMargins(8, 4, 8, 4);
    column->addWidget(m_shimmerHolder);

    connect(m_vm, &TerminalViewModel::liveTextChanged, this, &TerminalView::syncLiveRegions);
    connect(m_vm, &TerminalViewModel::liveThinkingChanged, this, &TerminalView::syncLiveRegions);
    connect(m_vm, &TerminalViewModel::imageGenVerbChanged, this, &TerminalView::syncImagePlaceholder);
    syncLiveRegions();
    syncImagePlaceholder();
}

void TerminalView::syncLiveRegions()
{
    const QString live = m_vm->liveText();
    const QString thought = m_vm->liveThinking();
    m_thinkingStrip->setVisible(live.isEmpty() && !thought.isEmpty());
    m_thinkingText->setText(thought.right(2000));
    m_liveBox->setVisible(!live.isEmpty());
    m_liveText->setText(live);
}

void TerminalView::syncImagePlaceholder()
{
    const auto verb = m_vm->imageGenVerb();
    if (!verb) {
        delete m_shimmer;
        m_shimmer = nullptr;
        m_shimmerHolder->hide();
        return;
    }
    const QString label = *verb + QStringLiteral(" image…");
    if (!m_shimmer || m_shimmer->label() != label) {
        delete m_shimmer;
        m_shimmer = new ShimmerBox(label, m_shimmerHolder);
        m_shimmerHolder->layout()->addWidget(m_shimmer);
    }
    m_shimmerHolder->show();
}

void TerminalView::takePendingCommand()
{
    AppRouter &router = AppRouter::shared();
    const auto command = router.pendingCommand();
    if (!command)
        return;
    router.setPendingCommand(std::nullopt); // taken once, before the model is touched
    if (m_vm->isRunning())
        return; // dropped during a run
    m_vm->setInputText(*command);
    m_vm->submit(false);
}

void TerminalView::runCardCommand(const QString &line)
{
    if (m_vm->isRunning())
        return;
    m_vm->setInputText(line);
    m_vm->submit(false);
}

QCoro::Task<> TerminalView::openHelp()
{
    QPointer<TerminalView> self(this);
    ConversationDispatcher *dispatcher = m_vm->resolveDispatcher();
    if (!dispatcher)
        co_return;
    const QString output = co_await dispatcher->run(QStringLiteral("help"));
    if (!self)
        co_return;
    QString page;
    for (const QString &record : output.split(RecordSeparator)) {
        if (record.startsWith(QLatin1String("@@HTML@@"))) {
            page = record.mid(8);
            break;
        }
    }
    if (page.isEmpty())
        page = QStringLiteral("<html><head></head><body><pre>") + output.toHtmlEscaped() + QStringLiteral("</pre></body></html>");
    self->showHelpPage(page);
}

void TerminalView::showHelpPage(const QString &html)
{
    closeHelp();
    m_help = new FullScreenHTML(html, QStringLiteral("Help"), [this] { closeHelp(); }, this);
    m_help->setWindowFlags(Qt::Widget); // an overlay over the screen, not a window of its own
    m_help->setMinimumSize(0, 0);
    m_help->setGeometry(rect());
    m_help->show();
    m_help->raise();
}

void TerminalView::closeHelp()
{
    if (m_help)
        m_help->deleteLater();
    m_help = nullptr;
}

void TerminalView::openHistory()
{
    const QList<SavedConversation> saved = ConversationStore::shared().conversations();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("historySheet"));
    dialog.setWindowTitle(tr("History"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    for (const SavedConversation &conversation : saved)
        list->addItem(conversation.title.isEmpty() ? tr("Untitled") : conversation.title);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    dialog.resize(420, 360);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0 || list->currentRow() >= saved.size())
        return;
    m_vm->continueConversation(saved[list->currentRow()]);
}

void TerminalView::attachFiles(const QStringList &paths)
{
    QList<PromptAttachment> attachments = m_vm->attachments();
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        attachments.append(PromptAttachment::make(QFileInfo(path).fileName(), QString::fromUtf8(file.readAll())));
    }
    m_vm->setAttachments(attachments);
}

void TerminalView::restyle()
{
    const Palette palette = ThemeStore::shared().palette();
    const QColor accent = Color::fromHex(palette.accent);
    const QColor purple(0x9b, 0x59, 0xd0);
    setStyleSheet(QStringLiteral("#terminalView { background: %1; }"
                                 "#thinkingStrip { background: %2; border: 1px solid %3; border-radius: 10px; margin: 4px 8px; }"
                                 "#thinkingHeader { color: %4; } #thinkingText { color: %5; }"
                                 "#liveReplyBox { background: %2; border: 1px solid %6; border-radius: 10px; margin: 4px 8px; }"
                                 "#liveReplyHeader { color: %7; }"
                                 "#composerDivider { background: %8; border: none; }")
                      .arg(Color::hexString(Color::fromHex(palette.background)), Color::hexString(Color::fromHex(palette.surface)),
                           css(purple, 0.3), css(purple, 0.85), css(Color::fromHex(palette.plain), 0.7), css(accent, 0.3),
                           css(accent, 0.85), Color::hexString(Color::fromHex(palette.border))));
    m_liveText->setColor(Color::fromHex(palette.plain));
    m_liveText->setTextFont(ThemeStore::shared().font(1.0));
    m_thinkingText->setFont(ThemeStore::shared().font(0.85));
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_help)
        m_help->setGeometry(rect());
}

void TerminalView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    appLog(QStringLiteral("👁️ TerminalView appeared"));
    m_vm->reloadTodos();
    if (!m_appeared) {
        m_appeared = true;
        const QList<TodoItem> todos = m_vm->todos();
        const bool allDone = !todos.isEmpty() && std::all_of(todos.begin(), todos.end(), [](const TodoItem &item) {
            return item.status == TodoItem::Status::completed;
        });
        if (allDone)
            m_vm->clearTodos();
    }
    m_composer->inputField()->setFocus();
}
