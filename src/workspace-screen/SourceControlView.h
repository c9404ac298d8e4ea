#pragma once

#include "chrome/ElidedLabel.h"
#include "workspace/GhLocator.h"

#include <QPointer>
#include <QWidget>

class CommitMessageEdit;
class DiffSheet;
class GitChangeRow;
class GitTrustQuestion;
class QLabel;
class QMessageBox;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class PublishToGitHubSheet;
class SourceControlModel;
class ThemeStore;

// The git panel of the open project. It owns its model for as long as it
// lives, refreshes each time it is shown, and only binds to the model: every
// action is a model operation and everything on screen is the model's state.
class SourceControlView : public QWidget
{
    Q_OBJECT

public:
    static constexpr auto DocsUrl = "https://git-scm.com/doc";
    static constexpr auto ReadingText = "Reading the repository…";
    static constexpr auto HooksOffText = "Hooks are off: this project isn't trusted.";
    static constexpr auto TrustLinkText = "Trust…";
    static constexpr auto TrustedText = "Trusted: git runs this project's hooks.";
    static constexpr auto StopTrustingText = "Stop Trusting";

    explicit SourceControlView(ThemeStore &theme, QWidget *parent = nullptr, GhSearch ghSearch = GhSearch::standard());
    ~SourceControlView() override;

    SourceControlModel &model() const { return *m_model; }
    QWidget *repositoryPage() const { return m_repositoryPage; }
    QWidget *noRepositoryPage() const { return m_noRepositoryPage; }
    // Shown until git has first answered, and when it could not read the
    // folder at all; its text says which.
    QWidget *statePage() const { return m_statePage; }
    QLabel *stateText() const { return m_stateText; }
    CommitMessageEdit *messageField() const { return m_message; }
    QPushButton *commitButton() const { return m_commit; }
    QPushButton *stageAllButton() const { return m_stageAll; }
    QLabel *branchLabel() const { return m_branch; }
    QLabel *graphText() const { return m_graph; }
    QLabel *commitErrorLabel() const { return m_commitError; }
    QLabel *publishLogLabel() const { return m_publishLog; }
    // The publish button and log of the repository layout, shown while a
    // publish runs or after one failed.
    QPushButton *publishAgainButton() const { return m_retryButton; }
    // Whether the project's git runs its hooks, and the link that changes it.
    QLabel *trustLine() const { return m_trustLine; }
    QList<GitChangeRow *> stagedRows() const;
    QList<GitChangeRow *> changeRows() const;
    // The sheets and the confirmation while they are shown.
    DiffSheet *diffSheet() const;
    PublishToGitHubSheet *publishSheet() const;
    QMessageBox *discardConfirmation() const;
    GitTrustQuestion *trustQuestion() const;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildRepositoryPage();
    QWidget *buildNoRepositoryPage();
    QWidget *buildStatePage();
    QWidget *buildRetryBox(QWidget *page);
    bool offersPublishAgain() const;
    void showBranch();
    void showBody();
    void showSections();
    void showGraph();
    void showCommitError();
    void showPublishLog();
    void syncMessage();
    void updateCommitButtons();
    void showDiff();
    void showDiscardConfirmation();
    void openPublishSheet();
    void showTrust();
    // The first time the panel shows a repository whose trust the user has
    // not answered, it asks; until then git runs as for an untrusted one.
    void askTrustIfUnanswered();
    void openTrustQuestion();
    QWidget *section(const QString &title, const QString &name, const QList<GitChangeRow *> &rows);
    void applyColours();

    ThemeStore &m_theme;
    SourceControlModel *m_model;
    QToolButton *m_refresh = nullptr;
    QLabel *m_branchIcon = nullptr;
    ElidedLabel *m_branch = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_repositoryPage = nullptr;
    QWidget *m_noRepositoryPage = nullptr;
    QWidget *m_statePage = nullptr;
    QLabel *m_stateText = nullptr;
    QLabel *m_stateHint = nullptr;
    CommitMessageEdit *m_message = nullptr;
    QPushButton *m_stageAll = nullptr;
    QPushButton *m_commit = nullptr;
    QLabel *m_commitError = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_stagedSection = nullptr;
    QWidget *m_changesSection = nullptr;
    QLabel *m_graph = nullptr;
    QPushButton *m_publishButton = nullptr;
    QLabel *m_publishLog = nullptr;
    QWidget *m_retryBox = nullptr;
    QPushButton *m_retryButton = nullptr;
    QLabel *m_retryLog = nullptr;
    QLabel *m_trustLine = nullptr;
    QPointer<DiffSheet> m_diffSheet;
    QPointer<PublishToGitHubSheet> m_publishSheet;
    QPointer<QMessageBox> m_confirmation;
    QPointer<GitTrustQuestion> m_trustQuestion;
};
