/*
 * Offers actions on one finished piece of HTML, of which the row keeps its own copy. Copy and
 * Share turn that copy into plain text at the moment of the press, while Read aloud prefers a
 * converter from the view model's services. The mascot's mood is read again from the view model
 * whenever the run or one of its pending requests changes. Icons are drawn in restyle, which runs
 * at the end of construction, on a change of appearance and when speech starts or stops.
 */
#include "conversation-screen/ReplyActionRow.h"

#include "chrome/SymbolIcons.h"
#include "conversation-model/Speaker.h"
#include "conversation-model/TerminalViewModel.h"
#include "mascots-screen/AgentAvatar.h"
#include "runtime/CardPage.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QToolButton>

ReplyActionRow::ReplyActionRow(const QString &html, TerminalViewModel &vm, Speaker *speaker,
                               std::function<void(const QString &)> onShare, MascotLinks links, ThemeStore &theme,
                               QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_html(html)
    , m_vm(vm)
    , m_speaker(speaker)
    , m_onShare(std::move(onShare))
{
    setObjectName(QStringLiteral("replyActions"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 2, 14, 0);
    row->setSpacing(18);
    m_avatar = new AgentAvatar(m_vm.avatarMood(), AvatarSize, links, theme, this);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    m_copy = makeButton(tr("Copy"));
    m_copy->setObjectName(QStringLiteral("copyReply"));
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    connect(m_copy, &QToolButton::clicked, this, &ReplyActionRow::copyReply);
    // Without a speaker m_readAloud stays null, which restyle tests before touching the button.
    if (m_speaker) {
        // The name is left empty here because it depends on whether something is being spoken;
        // restyle fills it in.
        m_readAloud = makeButton(QString());
        m_readAloud->setObjectName(QStringLiteral("readAloud"));
        row->addWidget(m_readAloud, 0, Qt::AlignVCenter);
        connect(m_readAloud, &QToolButton::clicked, this, &ReplyActionRow::toggleReadAloud);
        connect(m_speaker, &Speaker::isSpeakingChanged, this, &ReplyActionRow::restyle);
    }
    m_share = makeButton(tr("Share"));
    m_share->setObjectName(QStringLiteral("shareReply"));
    row->addWidget(m_share, 0, Qt::AlignVCenter);
    connect(m_share, &QToolButton::clicked, this, &ReplyActionRow::shareReply);
    row->addStretch(1);

    connect(&m_vm.agentRun(), &AgentRun::isRunningChanged, this, &ReplyActionRow::syncMood);
    // These signals only tell that something has changed: syncMood asks the view model for the
    // resulting mood, so one slot serves them all.
    for (auto signal : {&LiveRun::agentFeelingChanged, &LiveRun::pendingApprovalChanged,
                        &LiveRun::pendingQuestionChanged, &LiveRun::pendingProjectFormChanged})
        connect(&m_vm.liveRun(), signal, this, &ReplyActionRow::syncMood);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &ReplyActionRow::restyle);
    // Comes after all the buttons are made, because restyle uses the Copy and Share buttons
    // without a null check and gives them their first icons.
    restyle();
}

// The buttons show only a symbol, so the name serves both screen readers and the tooltip. The
// caller adds the button to the row and restyle gives it its icon.
QToolButton *ReplyActionRow::makeButton(const QString &accessibleName)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(SymbolSize, SymbolSize));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
    return button;
}

QString ReplyActionRow::readAloudSymbol() const
{
    return m_speaker && m_speaker->isSpeaking() ? QStringLiteral("stop.fill") : QStringLiteral("play");
}

void ReplyActionRow::restyle()
{
    const QColor tint = Color::withOpacity(Color::fromHex(m_theme.palette().plain), 0.55);
    m_copy->setIcon(SymbolIcons::icon(QStringLiteral("doc.on.doc"), tint, SymbolSize));
    m_share->setIcon(SymbolIcons::icon(QStringLiteral("square.and.arrow.up"), tint, SymbolSize));
    if (m_readAloud) {
        const bool speaking = m_speaker->isSpeaking();
        m_readAloud->setIcon(SymbolIcons::icon(readAloudSymbol(), tint, SymbolSize));
        // Name and tooltip change along with the symbol, so they tell what the next press will do.
        m_readAloud->setAccessibleName(speaking ? tr("Stop reading") : tr("Read aloud"));
        m_readAloud->setToolTip(m_readAloud->accessibleName());
    }
}

void ReplyActionRow::syncMood()
{
    m_avatar->setMood(m_vm.avatarMood());
}

void ReplyActionRow::copyReply()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(plainTextFromHTML(m_html));
}

void ReplyActionRow::toggleReadAloud()
{
    if (!m_speaker)
        return;
    // The speaker may be busy with something other than this reply. The press then only stops it,
    // and a second press is needed to hear this one.
    if (m_speaker->isSpeaking()) {
        m_speaker->stop();
        return;
    }
    // The service is optional: when it is not set, the plain text is spoken instead.
    const auto &speakable = m_vm.services().speakableTextFromHTML;
    m_speaker->speak(speakable ? speakable(m_html) : plainTextFromHTML(m_html), true);
}

void ReplyActionRow::shareReply()
{
    // An empty callback is allowed; the press then does nothing.
    if (m_onShare)
        m_onShare(plainTextFromHTML(m_html));
}
