#include "workspace-screen/SourceControlView.h"

#include "chrome/SymbolIcons.h"
#include "core/TextBlanks.h"
#include "workspace-screen/CommitMessageEdit.h"
#include "workspace-screen/DiffSheet.h"
#include "chrome/ElidedLabel.h"
#include "chrome/HorizontalDivider.h"
#include "workspace-screen/GitChangeRow.h"
#include "workspace-screen/GitTrustQuestion.h"
#include "workspace-screen/PublishToGitHubSheet.h"
#include "workspace-screen/StatusColors.h"
#include "workspace/SourceControlModel.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

namespace {

QFont scaled(double scale, bool fixed = false, QFont::Weight weight = QFont::Normal)
{
    QFont font = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSizeF(QFont().pointSizeF() * scale);
    font.setWeight(weight);
    return font;
}

constexpr double Caption = 0.85;
constexpr double Caption2 = 0.75;
constexpr double Callout = 0.95;

QLabel *secondaryText(const QString &text, double scale, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(scaled(scale));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

} // namespace

SourceControlView::SourceControlView(ThemeStore &theme, QWidget *parent, GhSearch ghSearch)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(new SourceControlModel(this, std::move(ghSearch)))
{
    setObjectName(QStringLiteral("sourceControlView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(horizontalDivider(this));
    m_body = new QStackedWidget(this);
    m_repositoryPage = buildRepositoryPage();
    m_noRepositoryPage = buildNoRepositoryPage();
    m_statePage = buildStatePage();
    m_body->addWidget(m_repositoryPage);
    m_body->addWidget(m_noRepositoryPage);
    m_body->addWidget(m_statePage);
    column->addWidget(m_body, 1);

    SourceControlModel *model = m_model;
    connect(model, &SourceControlModel::isRepoChanged, this, &SourceControlView::showBody);
    connect(model, &SourceControlModel::hasReadChanged, this, &SourceControlView::showBody);
    connect(model, &SourceControlModel::gitErrorChanged, this, &SourceControlView::showBody);
    connect(model, &SourceControlModel::branchChanged, this, &SourceControlView::showBranch);
    connect(model, &SourceControlModel::stagedChanged, this, &SourceControlView::showSections);
    connect(model, &SourceControlModel::changesChanged, this, &SourceControlView::showSections);
    connect(model, &SourceControlModel::graphChanged, this, &SourceControlView::showGraph);
    connect(model, &SourceControlModel::commitMessageChanged, this, &SourceControlView::syncMessage);
    connect(model, &SourceControlModel::commitErrorChanged, this, &SourceControlView::showCommitError);
    connect(model, &SourceControlModel::diffChanged, this, &SourceControlView::showDiff);
    connect(model, &SourceControlModel::discardingChanged, this, &SourceControlView::showDiscardConfirmation);
    connect(model, &SourceControlModel::publishLogChanged, this, &SourceControlView::showPublishLog);
    connect(model, &SourceControlModel::publishingChanged, this, &SourceControlView::showPublishLog);
    connect(model, &SourceControlModel::publishFailedChanged, this, &SourceControlView::showPublishLog);
    connect(model, &SourceControlModel::trustChanged, this, &SourceControlView::showTrust);
    connect(model, &SourceControlModel::refreshFinished, this, &SourceControlView::askTrustIfUnanswered);

    showBranch();
    showBody();
    showSections();
    showGraph();
    showCommitError();
    showPublishLog();
    showTrust();
    applyColours();
}

SourceControlView::~SourceControlView()
{
    // The sheets are windows of their own; they go with the panel.
    delete m_diffSheet;
    delete m_publishSheet;
    delete m_confirmation;
    // A question the panel takes along is left unanswered, not answered no.
    if (m_trustQuestion)
        m_trustQuestion->disconnect();
    delete m_trustQuestion;
}

DiffSheet *SourceControlView::diffSheet() const
{
    return m_diffSheet;
}

PublishToGitHubSheet *SourceControlView::publishSheet() const
{
    return m_publishSheet;
}

QMessageBox *SourceControlView::discardConfirmation() const
{
    return m_confirmation;
}

GitTrustQuestion *SourceControlView::trustQuestion() const
{
    return m_trustQuestion;
}

// --- building --------------------------------------------------------------------------

QWidget *SourceControlView::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("sourceControlHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    m_branchIcon = new QLabel(header);
    m_branchIcon->setObjectName(QStringLiteral("branchIcon"));
    row->addWidget(m_branchIcon);
    // A long branch name is cut rather than pushing Refresh out of the panel.
    m_branch = new ElidedLabel(header);
    m_branch->setObjectName(QStringLiteral("branchLabel"));
    m_branch->setFont(scaled(Caption));
    m_branch->setForegroundRole(QPalette::PlaceholderText);
    m_branch->setTextFormat(Qt::PlainText);
    m_branch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_branch);
    row->addStretch(1);
    m_refresh = new QToolButton(header);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setToolTip(tr("Refresh"));
    m_refresh->setAccessibleName(tr("Refresh"));
    m_refresh->setAutoRaise(true);
    row->addWidget(m_refresh);
    connect(m_refresh, &QToolButton::clicked, m_model, &SourceControlModel::refresh);
    return header;
}

QWidget *SourceControlView::buildRepositoryPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("repositoryLayout"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_trustLine = secondaryText(QString(), Caption, page);
    m_trustLine->setObjectName(QStringLiteral("gitTrustLine"));
    m_trustLine->setTextFormat(Qt::RichText);
    m_trustLine->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_trustLine->setOpenExternalLinks(false);
    m_trustLine->setContentsMargins(12, 8, 12, 0);
    column->addWidget(m_trustLine);
    connect(m_trustLine, &QLabel::linkActivated, this, [this](const QString &link) {
        if (link == u"trust")
            openTrustQuestion();
        else if (link == u"untrust")
            m_model->setTrust(m_model->trustFolder(), false);
    });

    column->addWidget(buildRetryBox(page));

    auto *box = new QWidget(page);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 12, 12, 12);
    boxColumn->setSpacing(8);
    m_message = new CommitMessageEdit(box);
    m_message->setPlaceholderText(tr("Message (Ctrl+Enter to commit)"));
    boxColumn->addWidget(m_message);
    m_commitError = new QLabel(box);
    m_commitError->setObjectName(QStringLiteral("commitError"));
    m_commitError->setWordWrap(true);
    m_commitError->setTextFormat(Qt::PlainText);
    m_commitError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_commitError->setFont(scaled(Caption, true));
    boxColumn->addWidget(m_commitError);
    auto *buttons = new QHBoxLayout;
    m_stageAll = new QPushButton(tr("Stage All"), box);
    m_stageAll->setObjectName(QStringLiteral("stageAllButton"));
    buttons->addWidget(m_stageAll);
    buttons->addStretch(1);
    m_commit = new QPushButton(tr("Commit"), box);
    m_commit->setObjectName(QStringLiteral("commitButton"));
    m_commit->setToolTip(tr("Commit (Ctrl+Enter)"));
    buttons->addWidget(m_commit);
    boxColumn->addLayout(buttons);
    column->addWidget(box);
    column->addWidget(horizontalDivider(page));

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("changesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("changesList"));
    m_sections = new QVBoxLayout(list);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(0);

    auto *graph = new QWidget(list);
    graph->setObjectName(QStringLiteral("graphSection"));
    auto *graphColumn = new QVBoxLayout(graph);
    graphColumn->setContentsMargins(0, 0, 0, 0);
    graphColumn->setSpacing(4);
    auto *graphTitle = secondaryText(tr("GRAPH"), Caption, graph);
    graphTitle->setFont(scaled(Caption, false, QFont::DemiBold));
    graphTitle->setContentsMargins(12, 12, 12, 0);
    graphColumn->addWidget(graphTitle);
    m_graph = new QLabel(graph);
    m_graph->setObjectName(QStringLiteral("graphText"));
    m_graph->setTextFormat(Qt::PlainText);
    m_graph->setFont(scaled(Caption2, true));
    m_graph->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_graph->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_graph->setContentsMargins(12, 12, 12, 12);
    // Long lines wrap within the panel; they must not widen the list and
    // push the rows' buttons out of sight.
    m_graph->setWordWrap(true);
    QSizePolicy graphPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    graphPolicy.setHeightForWidth(true);
    m_graph->setSizePolicy(graphPolicy);
    graphColumn->addWidget(m_graph);
    m_sections->addWidget(graph);
    m_sections->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    connect(m_message, &QPlainTextEdit::textChanged, this,
            [this] { m_model->setCommitMessage(m_message->toPlainText()); });
    connect(m_message, &CommitMessageEdit::submitted, m_model, &SourceControlModel::commit);
    connect(m_stageAll, &QPushButton::clicked, m_model, &SourceControlModel::stageAll);
    connect(m_commit, &QPushButton::clicked, m_model, &SourceControlModel::commit);
    connect(m_model, &SourceControlModel::commitMessageChanged, this, &SourceControlView::updateCommitButtons);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), page);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    auto *keypad = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), page);
    keypad->setContext(Qt::WidgetWithChildrenShortcut);
    for (QShortcut *each : {shortcut, keypad}) {
        connect(each, &QShortcut::activated, this, [this] {
            if (m_commit->isEnabled())
                m_commit->click();
        });
    }
    return page;
}

// A publish that failed may already have made the repository; its log and
// the way to try again stay with the repository layout until one succeeds.
QWidget *SourceControlView::buildRetryBox(QWidget *page)
{
    m_retryBox = new QWidget(page);
    m_retryBox->setObjectName(QStringLiteral("publishRetryBox"));
    auto *column = new QVBoxLayout(m_retryBox);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(8);
    m_retryButton = new QPushButton(tr("Publish to GitHub"), m_retryBox);
    m_retryButton->setObjectName(QStringLiteral("publishAgainButton"));
    column->addWidget(m_retryButton);
    m_retryLog = secondaryText(QString(), Caption, m_retryBox);
    m_retryLog->setObjectName(QStringLiteral("publishAgainLog"));
    m_retryLog->setFont(scaled(Caption, true));
    m_retryLog->setTextFormat(Qt::PlainText);
    m_retryLog->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_retryLog);
    connect(m_retryButton, &QPushButton::clicked, this, &SourceControlView::openPublishSheet);
    return m_retryBox;
}

QWidget *SourceControlView::buildNoRepositoryPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("noRepositoryLayout"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addWidget(secondaryText(tr("The folder currently open doesn't have a Git repository. You can initialize a "
                                       "repository which will enable source control features powered by Git."),
                                    Callout, page));
    auto *init = new QPushButton(tr("Initialize Repository"), page);
    init->setObjectName(QStringLiteral("initializeButton"));
    init->setMinimumHeight(32);
    column->addWidget(init);
    auto *docs = secondaryText(tr("To learn more about how to use Git and source control, <a href=\"%1\">read our "
                                  "docs</a>")
                                   .arg(QLatin1String(DocsUrl)),
                               Callout, page);
    docs->setObjectName(QStringLiteral("docsText"));
    docs->setTextFormat(Qt::RichText);
    docs->setTextInteractionFlags(Qt::TextBrowserInteraction);
    docs->setOpenExternalLinks(false);
    column->addWidget(docs);
    column->addWidget(secondaryText(tr("You can directly publish this folder to a GitHub repository. Once published, "
                                       "you'll have access to source control features powered by Git and GitHub."),
                                    Callout, page));
    m_publishButton = new QPushButton(tr("Publish to GitHub"), page);
    m_publishButton->setObjectName(QStringLiteral("publishToGitHubButton"));
    m_publishButton->setMinimumHeight(32);
    column->addWidget(m_publishButton);
    m_publishLog = secondaryText(QString(), Caption, page);
    m_publishLog->setObjectName(QStringLiteral("publishLog"));
    m_publishLog->setFont(scaled(Caption, true));
    m_publishLog->setTextFormat(Qt::PlainText);
    m_publishLog->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_publishLog);
    column->addStretch(1);

    connect(init, &QPushButton::clicked, m_model, &SourceControlModel::initRepository);
    connect(docs, &QLabel::linkActivated, this, [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    connect(m_publishButton, &QPushButton::clicked, this, &SourceControlView::openPublishSheet);
    return page;
}

QWidget *SourceControlView::buildStatePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("gitStateLayout"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    m_stateText = secondaryText(QString(), Callout, page);
    m_stateText->setObjectName(QStringLiteral("gitStateText"));
    m_stateText->setTextFormat(Qt::PlainText);
    m_stateText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_stateText);
    m_stateHint = secondaryText(tr("Refresh to ask git again."), Caption, page);
    column->addWidget(m_stateHint);
    column->addStretch(1);
    return page;
}

QWidget *SourceControlView::section(const QString &title, const QString &name, const QList<GitChangeRow *> &rows)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = secondaryText(QStringLiteral("%1 (%2)").arg(title).arg(rows.size()), Caption, box);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setFont(scaled(Caption, false, QFont::DemiBold));
    header->setContentsMargins(12, 10, 12, 4);
    column->addWidget(header);
    for (GitChangeRow *row : rows)
        column->addWidget(row);
    return box;
}

// --- showing the model -----------------------------------------------------------------

void SourceControlView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->refresh();
}

void SourceControlView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void SourceControlView::applyColours()
{
    const QColor secondary = StatusColors::secondary(palette());
    m_branchIcon->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("arrow.triangle.branch"), secondary, 12, devicePixelRatioF()));
    m_refresh->setIcon(SymbolIcons::icon(QStringLiteral("arrow.clockwise"), palette().color(QPalette::ButtonText), 14));
    m_commit->setIcon(SymbolIcons::icon(QStringLiteral("checkmark"), palette().color(QPalette::ButtonText), 12));
    for (QPushButton *publish : {m_publishButton, m_retryButton})
        publish->setIcon(SymbolIcons::icon(QStringLiteral("chevron.left.forwardslash.chevron.right"),
                                           palette().color(QPalette::ButtonText), 14));
    QPalette error = m_commitError->palette();
    error.setColor(QPalette::WindowText, StatusColors::red());
    m_commitError->setPalette(error);
    m_stateText->setPalette(error);
}

void SourceControlView::showBranch()
{
    const QString branch = m_model->branch();
    m_branch->setFullText(branch, Qt::ElideRight);
    m_branch->setVisible(!branch.isEmpty());
    m_branchIcon->setVisible(!branch.isEmpty());
}

void SourceControlView::showBody()
{
    // Neither an empty repository nor a folder to initialise is shown for a
    // git that has not answered.
    const QString error = m_model->gitError();
    if (!error.isEmpty() || !m_model->hasRead()) {
        m_stateText->setText(error.isEmpty() ? tr(ReadingText) : error);
        m_stateText->setForegroundRole(error.isEmpty() ? QPalette::PlaceholderText : QPalette::WindowText);
        m_stateHint->setVisible(!error.isEmpty());
        m_body->setCurrentWidget(m_statePage);
        return;
    }
    m_body->setCurrentWidget(m_model->isRepo() ? m_repositoryPage : m_noRepositoryPage);
    // The publish form belongs to a folder without a repository, or to one
    // a failed publish left behind.
    if (m_model->isRepo() && m_publishSheet && !offersPublishAgain())
        m_publishSheet->reject();
}

void SourceControlView::showSections()
{
    delete m_stagedSection;
    delete m_changesSection;
    m_stagedSection = nullptr;
    m_changesSection = nullptr;
    auto rowsOf = [this](const QList<GitChange> &list, GitChangeRow::Kind kind) {
        QList<GitChangeRow *> rows;
        for (const GitChange &change : list) {
            auto *row = new GitChangeRow(change, kind);
            connect(row, &GitChangeRow::nameClicked, m_model, &SourceControlModel::loadDiff);
            connect(row, &GitChangeRow::stageClicked, m_model, &SourceControlModel::stage);
            connect(row, &GitChangeRow::unstageClicked, m_model, &SourceControlModel::unstage);
            connect(row, &GitChangeRow::discardClicked, m_model,
                    [this](const GitChange &change) { m_model->setDiscarding(change); });
            rows.append(row);
        }
        return rows;
    };
    int at = 0;
    if (!m_model->staged().isEmpty()) {
        m_stagedSection = section(tr("STAGED CHANGES"), QStringLiteral("stagedSection"),
                                  rowsOf(m_model->staged(), GitChangeRow::Kind::staged));
        m_sections->insertWidget(at++, m_stagedSection);
    }
    if (!m_model->changes().isEmpty()) {
        m_changesSection = section(tr("CHANGES"), QStringLiteral("changesSection"),
                                   rowsOf(m_model->changes(), GitChangeRow::Kind::unstaged));
        m_sections->insertWidget(at, m_changesSection);
    }
    updateCommitButtons();
}

QList<GitChangeRow *> SourceControlView::stagedRows() const
{
    return m_stagedSection ? m_stagedSection->findChildren<GitChangeRow *>() : QList<GitChangeRow *>();
}

QList<GitChangeRow *> SourceControlView::changeRows() const
{
    return m_changesSection ? m_changesSection->findChildren<GitChangeRow *>() : QList<GitChangeRow *>();
}

void SourceControlView::showGraph()
{
    const QString graph = m_model->graph();
    m_graph->setText(graph.isEmpty() ? tr("(no commits yet)") : graph);
}

void SourceControlView::showCommitError()
{
    m_commitError->setText(m_model->commitError());
    m_commitError->setVisible(!m_model->commitError().isEmpty());
}

bool SourceControlView::offersPublishAgain() const
{
    return m_model->publishing() || m_model->publishFailed();
}

void SourceControlView::showPublishLog()
{
    m_publishLog->setText(m_model->publishLog());
    m_publishLog->setVisible(!m_model->publishLog().isEmpty());
    m_retryLog->setText(m_model->publishLog());
    m_retryLog->setVisible(!m_model->publishLog().isEmpty());
    m_retryBox->setVisible(offersPublishAgain());
}

void SourceControlView::syncMessage()
{
    if (m_message->toPlainText() != m_model->commitMessage())
        m_message->setPlainText(m_model->commitMessage());
}

void SourceControlView::updateCommitButtons()
{
    m_stageAll->setEnabled(!m_model->changes().isEmpty());
    // A message of line breaks still enables Commit, and the model then declines it.
    m_commit->setEnabled(!m_model->staged().isEmpty() && !TextBlanks::isAllSpacesAndTabs(m_model->commitMessage()));
}

// --- sheets ----------------------------------------------------------------------------

void SourceControlView::showDiff()
{
    const std::optional<SourceControlModel::Diff> diff = m_model->diff();
    if (!diff)
        return;
    if (m_diffSheet) {
        // A newer diff replaces the one on screen; closing the old one must
        // not clear the new one.
        m_diffSheet->disconnect(this);
        m_diffSheet->close();
        m_diffSheet->deleteLater();
    }
    auto *sheet = new DiffSheet({QUuid::createUuid(), diff->title, diff->text}, m_theme, this);
    sheet->setWindowFlag(Qt::Dialog);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_diffSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this] { m_model->clearDiff(); });
    sheet->open();
}

void SourceControlView::showDiscardConfirmation()
{
    const std::optional<GitChange> change = m_model->discarding();
    if (!change || m_confirmation)
        return;
    const QString title = tr("Discard changes to %1?").arg(change->fileName());
    auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("discardConfirmation"));
    box->setInformativeText(tr("This cannot be undone."));
    QPushButton *discard = box->addButton(tr("Discard Changes"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discardChangesButton"));
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton *button) {
        if (button == discard) {
            if (const std::optional<GitChange> pending = m_model->discarding())
                m_model->discard(*pending);
        }
    });
    // Every way of closing ends the question; nothing is discarded but by the button.
    connect(box, &QDialog::finished, this, [this] { m_model->setDiscarding(std::nullopt); });
    box->open();
}

void SourceControlView::openPublishSheet()
{
    if (m_publishSheet) {
        m_publishSheet->raise();
        return;
    }
    auto *sheet = new PublishToGitHubSheet(*m_model, m_theme, this);
    sheet->setWindowFlag(Qt::Dialog);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_publishSheet = sheet;
    sheet->open();
}

// --- trust -----------------------------------------------------------------------------

void SourceControlView::showTrust()
{
    const bool trusted = m_model->trust() == GitTrust::trusted;
    // Only texts of our own go into the line, which reads markup.
    m_trustLine->setText(QStringLiteral("%1 <a href=\"%2\">%3</a>")
                             .arg(trusted ? tr(TrustedText) : tr(HooksOffText),
                                  trusted ? QStringLiteral("untrust") : QStringLiteral("trust"),
                                  trusted ? tr(StopTrustingText) : tr(TrustLinkText)));
    m_trustLine->setVisible(!m_model->trustFolder().isEmpty());
}

void SourceControlView::askTrustIfUnanswered()
{
    if (!isVisible() || m_trustQuestion || !m_model->isRepo() || !m_model->gitError().isEmpty()
        || m_model->trustFolder().isEmpty() || m_model->trust() != GitTrust::unanswered)
        return;
    openTrustQuestion();
}

void SourceControlView::openTrustQuestion()
{
    if (m_trustQuestion) {
        m_trustQuestion->raise();
        return;
    }
    const QString folder = m_model->trustFolder();
    if (folder.isEmpty())
        return;
    auto *question = new GitTrustQuestion(folder, QFileInfo(folder).fileName(), this);
    question->setAttribute(Qt::WA_DeleteOnClose);
    m_trustQuestion = question;
    connect(question, &GitTrustQuestion::answered, m_model, &SourceControlModel::setTrust);
    question->open();
}
