#include "conversation-screen/LiveRunPanel.h"

#include "conversation-screen/LiveTextBox.h"

#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/RoundedPanel.h"
#include "conversation-screen/SolidPane.h"
#include "conversation-screen/SystemColors.h"
#include "conversation-screen/TerminalViewState.h"
#include "conversation-screen/TodoChecklist.h"
#include "theme/Color.h"
#include "core/LaterPass.h"
#include "config/SettingsStore.h"
#include "theme/ThemeStore.h"
#include "mascots/MascotName.h"
#include "mascots-screen/PipelinePhaseBadge.h"
#include "mascots-screen/RotatingSparkle.h"
#include "mascots-screen/ThinkingIndicator.h"
#include "render/HeightCachingLabel.h"
#include "render/ShimmerBox.h"
#include "render/StreamingText.h"
#include "chrome/SymbolIcons.h"
#include "accounts/UsageStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor accent(const ThemeStore &theme)
{
    return Color::fromHex(theme.palette().accent);
}

QToolButton *iconButton(const QString &symbol, const QColor &colour, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::icon(symbol, colour, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The header's surface with the accent divider over its bottom edge.
class PanelHeader : public QWidget
{
public:
    PanelHeader(const ThemeStore &theme, QWidget *parent)
        : QWidget(parent)
        , m_theme(theme)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const Palette palette = m_theme.palette();
        painter.fillRect(rect(), Color::fromHex(palette.surface));
        // A one-pixel fill, not a drawn line: the line path hands its spans
        // to worker threads and waits for them at every frame of the sparkle.
        painter.fillRect(QRect(0, height() - 1, width(), 1), withOpacity(Color::fromHex(palette.accent), 0.25));
    }

private:
    const ThemeStore &m_theme;
};

} // namespace

QString LiveRunPanel::counterText(qint64 seconds, qint64 tokens)
{
    return QStringLiteral("%1s · %2 tok").arg(std::max<qint64>(seconds, 0)).arg(formatTokenCount(tokens));
}

QString LiveRunPanel::titleText() const
{
    return mascotDisplayName(m_mascot.settings) + tr(" working…");
}

LiveRunPanel::LiveRunPanel(TerminalViewModel &vm, TerminalViewState &state, MascotLinks links, ThemeStore &theme,
                           QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_vm(vm)
    , m_live(vm.liveRun())
    , m_state(state)
    , m_mascot(links)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("liveRunPanel"));
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new PanelHeader(m_theme, this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    m_sparkle = new RotatingSparkle(15, accent(m_theme), 0.9, header);
    row->addWidget(m_sparkle);
    auto *title = new QLabel(titleText(), header);
    m_title = title;
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("liveRunTitle"));
    QFont titleFont = m_theme.font(1.1);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setMinimumWidth(1); // the title is cut before the counter
    title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(title);
    connect(&m_mascot.settings, &SettingsStore::avatarStyleChanged, title,
            [this, title] { title->setText(titleText()); });
    m_counter = new QLabel(header);
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setObjectName(QStringLiteral("runCounter"));
    m_counter->setFont(m_theme.font(0.9));
    m_counter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(m_counter);
    // The counter follows the title; Stop keeps to the trailing edge, at least
    // the row's 8 points away.
    row->addStretch(1);
    m_stop = iconButton(QStringLiteral("stop.circle.fill"), withOpacity(SystemColors::red(), 0.9), tr("Stop"), header);
    m_stop->setObjectName(QStringLiteral("stopRun"));
    connect(m_stop, &QToolButton::clicked, this, [this] { m_vm.agentRun().stop(); });
    row->addWidget(m_stop);
    m_minimize = iconButton(QStringLiteral("chevron.down.circle.fill"), withOpacity(accent(m_theme), 0.9),
                            tr("Minimize"), header);
    m_minimize->setObjectName(QStringLiteral("minimizeRun"));
    connect(m_minimize, &QToolButton::clicked, this, [this] { m_state.setShowLiveActivity(false); });
    row->addWidget(m_minimize);
    layout->addWidget(header);

    // Escape stops the run while the panel is on screen.
    auto *escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { m_stop->click(); });

    m_extras = new QVBoxLayout;
    m_extras->setContentsMargins(0, 0, 0, 0);
    m_extras->setSpacing(0);
    layout->addLayout(m_extras);

    m_stageHolder = new QWidget(this);
    m_stageLayout = new QVBoxLayout(m_stageHolder);
    m_stageLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stageHolder, 1);
    buildTranscriptStage();

    styleHeader();
    // A theme chosen during a run reaches the open panel at once.
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &LiveRunPanel::styleHeader);

    m_counterTimer = new QTimer(this);
    m_counterTimer->setInterval(1000);
    connect(m_counterTimer, &QTimer::timeout, this, &LiveRunPanel::refreshCounter);
    m_counterTimer->start();

    for (auto signal : {&LiveRun::liveTextChanged, &LiveRun::liveThinkingChanged, &LiveRun::pipelinePhaseChanged,
                        &LiveRun::imageGenVerbChanged, &LiveRun::todosChanged})
        connect(&m_live, signal, this, &LiveRunPanel::refresh);
    connect(&m_live, &LiveRun::runTokensChanged, this, &LiveRunPanel::refreshCounter);
    connect(&m_live, &LiveRun::runStartedAtChanged, this, &LiveRunPanel::refreshCounter);
    refresh();
    refreshCounter();
}

void LiveRunPanel::setNowForTesting(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    refreshCounter();
}

void LiveRunPanel::refreshCounter()
{
    const std::optional<QDateTime> started = m_live.runStartedAt();
    m_counter->setVisible(started.has_value());
    if (!started)
        return;
    const qint64 seconds = std::max<qint64>(started->secsTo(m_now()), 0);
    m_counter->setText(counterText(seconds, m_live.runTokens()));
}

void LiveRunPanel::refresh()
{
    refreshExtras();
    refreshStage();
    refreshTexts();
}

void LiveRunPanel::refreshExtras()
{
    const bool wantTodos = !m_live.todos().isEmpty();
    if (wantTodos && !m_todos) {
        auto *holder = new QWidget(this);
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 8, 0, 0);
        holderLayout->addWidget(new TodoChecklist(m_vm, m_state, m_theme, holder));
        m_extras->insertWidget(0, holder);
        m_todos = holder;
    } else if (!wantTodos && m_todos) {
        delete m_todos;
    }

    const std::optional<QString> verb = m_live.imageGenVerb();
    if (m_imagePlaceholder && (!verb || m_imagePlaceholder->property("verb").toString() != *verb))
        delete m_imagePlaceholder;
    if (verb && !m_imagePlaceholder) {
        auto *holder = new QWidget(this);
        holder->setProperty("verb", *verb);
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(14, 10, 14, 0);
        holderLayout->addWidget(new ShimmerBox(*verb + tr(" image…"), m_theme, holder));
        m_extras->addWidget(holder);
        m_imagePlaceholder = holder;
    }
}

void LiveRunPanel::refreshStage()
{
    const bool noText = m_live.liveText().isEmpty() && m_live.liveThinking().isEmpty();
    Stage wanted = Stage::transcript;
    if (m_live.pipelinePhase())
        wanted = Stage::phase;
    else if (!m_live.imageGenVerb() && noText)
        wanted = Stage::thinking;
    else if (noText)
        wanted = Stage::empty;
    const QString phase = m_live.pipelinePhase().value_or(QString());
    if (m_stageWidget && wanted == m_stage && (wanted != Stage::phase || phase == m_stagePhase))
        return;
    m_stage = wanted;
    m_stagePhase = phase;

    if (wanted == Stage::transcript) {
        if (m_stageWidget != m_transcriptStage)
            delete m_stageWidget;
        m_transcriptStage->show();
        m_stageWidget = m_transcriptStage;
        return;
    }
    // A mascot or a badge is made in a turn of its own (the end of a run, when
    // the texts clear, has enough to do); the stage shown so far stays until then.
    if (!m_stageWidget) {
        buildStage();
    } else if (!m_stageBuildQueued) {
        m_stageBuildQueued = true;
        m_vm.later().add(this, [this] {
            m_stageBuildQueued = false;
            buildStage();
        });
    }
}

void LiveRunPanel::buildStage()
{
    if (m_stage == Stage::transcript)
        return; // the words came back meanwhile
    const bool built = m_stageWidget && m_stageWidget != m_transcriptStage
                       && m_stageWidget->property("stage").toInt() == int(m_stage)
                       && m_stageWidget->property("phase").toString() == m_stagePhase;
    if (built)
        return;
    if (m_stageWidget != m_transcriptStage)
        delete m_stageWidget;
    m_transcriptStage->hide();

    auto *stage = new QWidget(m_stageHolder);
    stage->setProperty("stage", int(m_stage));
    stage->setProperty("phase", m_stagePhase);
    auto *layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    switch (m_stage) {
    case Stage::phase:
        layout->addStretch(1);
        layout->addWidget(new PipelinePhaseBadge(m_stagePhase, m_theme, stage), 0, Qt::AlignHCenter);
        layout->addStretch(1);
        break;
    case Stage::thinking:
        layout->addStretch(1);
        layout->addWidget(new ThinkingIndicator(AgentFeeling::Mood::thinking, std::nullopt, m_mascot, m_theme, stage),
                          0, Qt::AlignHCenter);
        layout->addStretch(1);
        break;
    case Stage::empty:
    case Stage::transcript:
        layout->addStretch(1);
        break;
    }
    m_stageLayout->addWidget(stage);
    m_stageWidget = stage;
}

// The transcript stage is made once and kept: the panel comes back to it at
// every run, and making and styling its widgets again cost more than a frame
// at the moment the first words arrive.
void LiveRunPanel::buildTranscriptStage()
{
    auto *stage = new QWidget(m_stageHolder);
    auto *layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(stage);
    scroll->setObjectName(QStringLiteral("liveTranscript"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The texts wrap to the panel's width: nothing here scrolls sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Solid, so following the end blits the view and paints the strip that
    // comes in; a transparent one repaints the whole view on every line.
    auto *content = new SolidPane(scroll);
    content->setObjectName(QStringLiteral("liveTranscriptContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(12);
    const Palette palette = m_theme.palette();

    auto *section = new QWidget(content);
    auto *sectionLayout = new QVBoxLayout(section);
    sectionLayout->setContentsMargins(0, 0, 0, 0);
    sectionLayout->setSpacing(4);
    auto *label = new QLabel(tr("💭 Thinking"), section);
    label->setTextFormat(Qt::PlainText);
    sectionLayout->addWidget(label);
    auto *reasoning = new HeightCachingLabel(QString(), section);
    reasoning->setObjectName(QStringLiteral("liveReasoning"));
    reasoning->setTextFormat(Qt::PlainText);
    reasoning->setWordWrap(true);
    reasoning->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sectionLayout->addWidget(reasoning);
    column->addWidget(section);

    auto *reply = new StreamingText(QString(), m_theme.font(1.0), Color::fromHex(palette.plain), RevealRate,
                                    MaxLagSeconds, content);
    reply->setObjectName(QStringLiteral("liveReply"));
    reply->setSelectable(false); // it moves on as it streams
    column->addWidget(reply);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll);
    followEnd(scroll->verticalScrollBar());
    m_transcript = scroll;
    m_transcriptContent = content;
    m_reasoningSection = section;
    m_reasoningTitle = label;
    m_reasoning = reasoning;
    m_reply = reply;
    stage->hide();
    m_stageLayout->addWidget(stage);
    m_transcriptStage = stage;
    styleTranscriptStage();
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &LiveRunPanel::styleTranscriptStage);
}

// The reply is revealed a little at every frame after its text came: while
// the view is at the end it stays there as the text grows. Scrolled up, it
// stays where the user put it until the next text.
void LiveRunPanel::followEnd(QScrollBar *bar)
{
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { m_followsEnd = value == bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (!m_followsEnd || bar->value() == maximum)
            return;
        // What the growth uncovered is painted first (the bar repaints for its
        // new range anyway): Qt blits a scroll only over a painted view, and
        // repaints the whole view otherwise.
        bar->repaint();
        bar->setValue(maximum);
    });
}

void LiveRunPanel::styleHeader()
{
    QPalette background = palette();
    background.setColor(QPalette::Window, Color::fromHex(m_theme.palette().background));
    setPalette(background);
    m_sparkle->setColor(accent(m_theme));
    m_title->setStyleSheet(textColorCss(accent(m_theme)));
    m_counter->setStyleSheet(textColorCss(withOpacity(accent(m_theme), 0.6)));
    m_minimize->setIcon(SymbolIcons::icon(QStringLiteral("chevron.down.circle.fill"),
                                          withOpacity(accent(m_theme), 0.9), 22));
}

void LiveRunPanel::styleTranscriptStage()
{
    const Palette palette = m_theme.palette();
    m_reasoningTitle->setFont(m_theme.font(0.8));
    m_reasoningTitle->setStyleSheet(textColorCss(withOpacity(SystemColors::purple(), 0.85)));
    m_reasoning->setFont(m_theme.font(1.0));
    m_reasoning->setStyleSheet(textColorCss(withOpacity(Color::fromHex(palette.plain), 0.65)));
    m_reply->setTextFont(m_theme.font(1.0));
    m_reply->setColor(Color::fromHex(palette.plain));
    m_reply->setBackgroundColor(Color::fromHex(palette.background));
    m_transcriptContent->setColor(Color::fromHex(palette.background));
    m_transcriptStage->ensurePolished();
}

void LiveRunPanel::refreshTexts()
{
    if (m_stage != Stage::transcript || !m_reasoning || !m_reply)
        return;
    m_reasoningSection->setVisible(!m_live.liveThinking().isEmpty());
    m_reasoning->setText(LiveTextBox::shownTail(m_live.liveThinking(), PanelTailChars));
    m_reply->setVisible(!m_live.liveText().isEmpty());
    m_reply->setText(LiveTextBox::shownTail(m_live.liveText(), PanelTailChars));
    // Follow the newest text.
    QTimer::singleShot(0, m_transcript, [scroll = m_transcript] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}

QString LiveRunPanel::shownCounter() const
{
    return m_counter->isVisibleTo(this) ? m_counter->text() : QString();
}

QString LiveRunPanel::shownReasoning() const
{
    return m_reasoning && m_reasoningSection->isVisibleTo(this) ? m_reasoning->text() : QString();
}

QString LiveRunPanel::shownReply() const
{
    return m_reply && m_reply->isVisibleTo(this) ? m_reply->text() : QString();
}

bool LiveRunPanel::showsTodos() const
{
    return m_todos;
}

bool LiveRunPanel::showsImagePlaceholder() const
{
    return m_imagePlaceholder;
}
