#include "workspace-screen/PublishToGitHubSheet.h"

#include "theme/ThemeStore.h"

#include "chrome/SegmentButton.h"
#include "chrome/SheetChrome.h"
#include "project/ProjectRoot.h"
#include "workspace/SourceControlModel.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Blanks at both ends, line breaks not counted (a one-line field has none).
bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

PublishToGitHubSheet::PublishToGitHubSheet(SourceControlModel &model, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("publishToGitHubSheet"));
    setWindowTitle(tr("Publish to GitHub"));
    setFixedWidth(Width);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    m_name = new QLineEdit(content);
    m_name->setObjectName(QStringLiteral("repositoryName"));
    m_name->setPlaceholderText(tr("Repository name"));
    column->addWidget(m_name);

    auto *visibility = new QWidget(content);
    visibility->setObjectName(QStringLiteral("visibility"));
    visibility->setAccessibleName(tr("Visibility"));
    auto *segments = new QHBoxLayout(visibility);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_private = makeSegmentButton(tr("Private"), "privateSegment", visibility);
    m_public = makeSegmentButton(tr("Public"), "publicSegment", visibility);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_private);
    group->addButton(m_public);
    m_private->setChecked(true);
    segments->addWidget(m_private);
    segments->addWidget(m_public);
    const auto styleVisibility = [this, &theme] { styleSegments({m_private, m_public}, theme.palette()); };
    styleVisibility();
    connect(&theme, &ThemeStore::appearanceChanged, this, styleVisibility);
    column->addWidget(visibility);

    m_progress = new QWidget(content);
    m_progress->setObjectName(QStringLiteral("publishingRow"));
    auto *progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new QProgressBar(m_progress);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    progressRow->addWidget(spinner);
    progressRow->addWidget(new QLabel(tr("Publishing…"), m_progress));
    progressRow->addStretch(1);
    column->addWidget(m_progress);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), content);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAutoDefault(false);
    m_publish = new QPushButton(tr("Publish"), content);
    m_publish->setObjectName(QStringLiteral("publishButton"));
    m_publish->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_publish);
    column->addLayout(buttons);

    SheetChrome::fill(
        this, content, tr("Publish to GitHub"), [this] { reject(); }, theme);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_publish, &QPushButton::clicked, this, [this] {
        if (!m_publish->isEnabled())
            return;
        // The name goes to gh as typed; gh has the last word on blanks.
        m_model.publish(isPrivate(), m_name->text());
        accept();
    });
    connect(m_name, &QLineEdit::textChanged, this, &PublishToGitHubSheet::updateState);
    connect(&m_model, &SourceControlModel::publishingChanged, this, &PublishToGitHubSheet::updateState);
    updateState();
}

bool PublishToGitHubSheet::isPrivate() const
{
    return m_private->isChecked();
}

void PublishToGitHubSheet::showEvent(QShowEvent *event)
{
    if (m_name->text().isEmpty())
        m_name->setText(QFileInfo(currentProjectRootPath()).fileName());
    QDialog::showEvent(event);
}

void PublishToGitHubSheet::updateState()
{
    m_progress->setVisible(m_model.publishing());
    m_publish->setEnabled(!blank(m_name->text()) && !m_model.publishing());
}
