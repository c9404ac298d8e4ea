/*
 * Builds the Git and GitHub rows and draws them from a token model and the settings store. Typed
 * names and e-mails go straight to the store, while a typed token goes to the model as a draft
 * that the save button then acts on. Changes of the model, the theme or the palette lead to
 * refresh(), which sets texts, icons, colours and row visibility anew from the current state. The
 * constructor makes the widgets, loads the draft and the cached storage label, and then draws once
 * itself. A storage label that was not cached arrives later through a future and causes one more
 * draw.
 */
#include "bridges-screen/GitHubTokenSection.h"

#include "chrome/SettingsForm.h"
#include "chrome/SettingsGroup.h"
#include "chrome/ShowText.h"
#include "chrome/SymbolIcons.h"
#include "config/SettingsStore.h"
#include "secrets/CredentialStorageLabel.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the failure line, the save button after a save to a file, and the summary when no
// token is stored.
const QColor warningOrange(0xff, 0x95, 0x00);

QLabel *gitNoteLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Plain format shows a message from the model letter by letter, even if it contains characters
    // that look like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont small = label->font();
    // Scaled from the inherited font, so a 10 point font gives an 8 point note.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    label->setFont(small);
    return label;
}

QLineEdit *gitField(const QString &placeholder, const char *name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    return field;
}

// Rows of plain text stand a little taller and start where the fields' text does.
QWidget *gitRow(QWidget *content, QLayout *layout = nullptr, bool textRow = false)
{
    auto *row = new QWidget;
    auto *box = new QHBoxLayout(row);
    // A text row gets margins of 14, 10, 12 and 10 (left, top, right, bottom), any other row 12,
    // 6, 12 and 6.
    box->setContentsMargins(textRow ? 14 : 12, textRow ? 10 : 6, 12, textRow ? 10 : 6);
    // Adding to the box makes the row the parent of the content, whatever parent it was made with.
    // refresh() relies on this when it hides a whole row through parentWidget().
    if (content)
        box->addWidget(content);
    // Widgets inside the nested layout become children of the row as well.
    if (layout)
        box->addLayout(layout);
    return row;
}

} // namespace

// Both stores are kept as references and read on every redraw, so they must outlive the section.
GitHubTokenSection::GitHubTokenSection(SettingsStore &settings, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_theme(theme)
    , m_model(settings)
{
    setObjectName(QStringLiteral("gitHubTokenSection"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    auto *header = new QLabel(tr("Git / GitHub"), this);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setForegroundRole(QPalette::PlaceholderText);
    header->setContentsMargins(12, 0, 12, 0);
    QFont headerFont = header->font();
    headerFont.setPointSizeF(headerFont.pointSizeF() * 0.9);
    headerFont.setWeight(QFont::DemiBold);
    header->setFont(headerFont);
    outer->addWidget(header);
    auto *group = new SettingsGroup(false, this);
    outer->addWidget(group);

    m_name = gitField(tr("Your name"), "gitName", this);
    m_name->setText(m_settings.gitName());
    group->addRow(gitRow(m_name));
    m_email = gitField(QStringLiteral("you@example.com"), "gitEmail", this);
    m_email->setText(m_settings.gitEmail());
    group->addRow(gitRow(m_email));
    // textEdited reports the user's typing only. Text set by code, here or when the store changes,
    // is therefore not written back to the store.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_settings.setGitName(text); });
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString &text) { m_settings.setGitEmail(text); });

    m_token = gitField(QStringLiteral("ghp_… / github_pat_…"), "gitToken", this);
    m_token->setFont(appFont(AppFont::systemMono, m_token->font().pointSizeF()));
    m_reveal = new QToolButton(this);
    m_reveal->setObjectName(QStringLiteral("gitTokenReveal"));
    m_reveal->setAutoRaise(true);
    auto *tokenLine = new QHBoxLayout;
    tokenLine->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the field all spare width, and the reveal button keeps its own size.
    tokenLine->addWidget(m_token, 1);
    tokenLine->addWidget(m_reveal);
    group->addRow(gitRow(nullptr, tokenLine));
    connect(m_token, &QLineEdit::textEdited, &m_model, &GitTokenSectionModel::setTokenDraft);
    // The click flips only the model's flag. refresh() derives echo mode, icon and tooltip from
    // that flag, so the three cannot disagree.
    connect(m_reveal, &QToolButton::clicked, this, [this] { m_model.setShowToken(!m_model.showToken()); });

    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("gitTokenSave"));
    m_save->setFlat(true);
    m_save->setCursor(Qt::PointingHandCursor);
    group->addRow(gitRow(m_save));
    connect(m_save, &QPushButton::clicked, &m_model, &GitTokenSectionModel::save);

    m_fileNote = gitNoteLabel(this, "gitTokenFileNote");
    m_fileNote->setText(tr("The Keychain refused the write, so the token was saved to a file readable only by you. "
                           "It works, but it is not Keychain-protected."));
    // The note sits in a row of its own so that its margins vanish with it. refresh() shows the
    // row only while the model's confirmation is the file one.
    group->addRow(gitRow(m_fileNote, nullptr, true));
    m_failure = gitNoteLabel(this, "gitTokenFailure");
    QPalette orange;
    orange.setColor(QPalette::WindowText, warningOrange);
    // The helper gave the label the placeholder role. Without the switch back to WindowText, the
    // orange set for that role would not be used.
    m_failure->setForegroundRole(QPalette::WindowText);
    m_failure->setPalette(orange);
    group->addRow(gitRow(m_failure, nullptr, true));

    auto *stored = new QHBoxLayout;
    stored->setContentsMargins(0, 0, 0, 0);
    auto *storedTitle = new QLabel(tr("Stored token"), this);
    stored->addWidget(storedTitle);
    stored->addStretch(1);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("gitTokenSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    stored->addWidget(m_summary);
    group->addRow(gitRow(nullptr, stored, true));

    m_remove = new QPushButton(tr("Remove Token"), this);
    m_remove->setObjectName(QStringLiteral("gitTokenRemove"));
    m_remove->setFlat(true);
    m_remove->setCursor(Qt::PointingHandCursor);
    group->addRow(gitRow(m_remove));
    connect(m_remove, &QPushButton::clicked, &m_model, &GitTokenSectionModel::remove);

    QLabel *footer = gitNoteLabel(this, "sectionFooter");
    footer->setContentsMargins(12, 0, 12, 0);
    footer->setText(tr("Name & email tag your commits. The GitHub token (a personal access token with 'repo' scope) "
                       "is stored in the Keychain. It is used for clone/push/pull, and for installing Skills and "
                       "Custom Agents from GitHub — without it those fetches share an anonymous rate limit and a "
                       "large repo comes back incomplete. Use git commands in the Terminal: git init, git add, git "
                       "commit -m \"…\", git push."));
    outer->addWidget(footer);

    // The field starts with the stored token, dotted.
    m_model.reloadDraft();
    // Connected after the draft is loaded, so that loading causes no redraw of its own; the call
    // at the end of the constructor draws the first state.
    connect(&m_model, &GitTokenSectionModel::changed, this, &GitHubTokenSection::refresh);
    connect(&m_theme, &ThemeStore::themeChanged, this, &GitHubTokenSection::refresh);
    // The name and e-mail follow the store when something else changes them.
    connect(&m_settings, &SettingsStore::changed, this, [this] {
        showText(m_name, m_settings.gitName());
        showText(m_email, m_settings.gitEmail());
    });
    // Must come before the first refresh(). With a label already cached, the summary is complete
    // at once and no request is made.
    m_storageLabel = CredentialStorageLabel::cached();
    refresh();
}

// The palette may change while the constructor still runs, which refresh() guards against.
// refresh() sets palettes on child widgets only, so it does not bring this event about again.
void GitHubTokenSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Icons and fixed colours are drawn from the palette the window hands down.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void GitHubTokenSection::requestStorageLabel()
{
    // Asked for the first time a token is summarised; the answer comes later.
    if (m_storageLabel || m_storageLabelRequested)
        return;
    // refresh() can run many times before the answer is in; the flag keeps each of those runs from
    // adding another request.
    m_storageLabelRequested = true;
    // With this object as context, the continuation runs on its thread and is dropped if the
    // section is destroyed first.
    CredentialStorageLabel::label().then(this, [this](const QString &label) {
        m_storageLabel = label;
        refresh();
    });
}

void GitHubTokenSection::refresh()
{
    // m_remove is the last member widget the constructor makes, so once it is set the others exist
    // too. A member widget made after it and used below would need this check moved to it.
    if (!m_remove)
        return; // still being built
    showText(m_token, m_model.tokenDraft());
    m_token->setEchoMode(m_model.showToken() ? QLineEdit::Normal : QLineEdit::Password);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    m_reveal->setIcon(
        SymbolIcons::icon(m_model.showToken() ? QStringLiteral("eye.slash") : QStringLiteral("eye"), secondary, 16));
    m_reveal->setToolTip(m_model.showToken() ? tr("Hide token") : tr("Show token"));

    using Confirmation = GitTokenSectionModel::Confirmation;
    // These are the idle values; a confirmation in the switch replaces them. After a save to a
    // file, for example, the button turns orange with a warning triangle and the file note below
    // appears.
    QString label = tr("Save GitHub Token");
    QString symbol = QStringLiteral("key.fill");
    // Idle, the button takes the window's tint: the theme accent.
    QColor colour = Color::fromHex(m_theme.palette().accent);
    switch (m_model.confirmation()) {
    case Confirmation::keychain:
        label = tr("Saved to Keychain");
        symbol = QStringLiteral("checkmark.seal.fill");
        colour = Color::fromHex(m_theme.palette().accent);
        break;
    case Confirmation::file:
        label = tr("Saved to a local file");
        symbol = QStringLiteral("exclamationmark.triangle.fill");
        colour = warningOrange;
        break;
    case Confirmation::none:
        break;
    }
    m_save->setText(label);
    m_save->setIcon(SymbolIcons::icon(symbol, colour, 16));
    // name() yields the colour as #rrggbb, so the warning colour enters the style sheet as
    // #ff9500.
    m_save->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;text-align:left;border:none;padding:2px 0;}").arg(colour.name()));
    m_fileNote->parentWidget()->setVisible(m_model.confirmation() == Confirmation::file);
    m_failure->setText(m_model.failure());
    m_failure->parentWidget()->setVisible(!m_model.failure().isEmpty());

    const QString token = m_model.storedToken();
    // Without a token there is no storage place to name, so nothing is asked. While an answer is
    // outstanding, summary() below gets the empty label, and the continuation redraws the line.
    if (!token.isEmpty())
        requestStorageLabel();
    m_summary->setText(GitTokenSectionModel::summary(token, m_storageLabel));
    QFont mono = appFont(AppFont::systemMono, font().pointSizeF() * 0.85);
    m_summary->setFont(mono);
    // Only WindowText is set in this fresh palette; the label goes on inheriting its other
    // colours.
    QPalette summaryColour;
    summaryColour.setColor(QPalette::WindowText, token.isEmpty() ? warningOrange : secondary);
    m_summary->setPalette(summaryColour);
    // Hides the whole row, so no empty strip is left when there is no token to remove.
    m_remove->parentWidget()->setVisible(!token.isEmpty());
    // The same red as in the style sheet below, #ff3b30; icon and text match only if both are
    // changed together.
    m_remove->setIcon(SymbolIcons::icon(QStringLiteral("trash"), QColor(0xff, 0x3b, 0x30), 16));
    m_remove->setStyleSheet(QStringLiteral("QPushButton{color:#ff3b30;text-align:left;border:none;padding:2px 0;}"));
    update();
}
