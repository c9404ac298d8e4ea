/*
 * Builds the sheet for one SSH host in four sections and keeps it in step with a model that holds
 * the typed values. Edits go from the fields to the model's setters; the model's signals lead back
 * to showForm() for fields and buttons and to showTest() for the connection test. Both read the
 * state afresh and may run at any time once the sections are built. Saving also goes through the
 * model, and the sheet closes when the model reports that it saved.
 */
#include "bridges-screen/SSHHostEditor.h"

#include "bridges/SSHHostEditorModel.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/ShowText.h"
#include "chrome/SymbolIcons.h"
#include "theme/ThemeStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor successColour()
{
    return QColor(0x34, 0xC7, 0x59);
}

} // namespace

SSHHostEditor::SSHHostEditor(const SSHHostConfig &host, SSHHostStore &store, ThemeStore &theme, QWidget *parent)
    : SettingsEditorSheet(QStringLiteral("sshHostEditor"), theme, parent)
    , m_model(new SSHHostEditorModel(host, store, this))
{
    // The four builders must run before the first showForm(), which already touches the test
    // button made by the last of them.
    buildConnection(form());
    buildAuth(form());
    buildWorkspace(form());
    buildTest(form());
    connect(saveButton(), &QPushButton::clicked, m_model, &SSHHostEditorModel::save);
    connect(m_model, &SSHHostEditorModel::formChanged, this, &SSHHostEditor::showForm);
    connect(m_model, &SSHHostEditorModel::testChanged, this, &SSHHostEditor::showTest);
    // A click on Save does not close the sheet by itself. As long as the model does not emit
    // saved, the sheet stays open with its input.
    connect(m_model, &SSHHostEditorModel::saved, this, &QDialog::accept);
    // No signal has come yet, so the first state is drawn by hand.
    showForm();
    showTest();
}

void SSHHostEditor::buildConnection(QWidget *form)
{
    auto *section = new SettingsFormSection(tr("Connection"), form);
    QVBoxLayout *rows = section->contentLayout();
    m_alias = lineField(tr("Alias (e.g. vps, build-box)"), QStringLiteral("aliasField"), section);
    m_hostName = lineField(tr("Host (hostname or IP)"), QStringLiteral("hostField"), section);
    m_hostName->setFont(SettingsFormSection::monospacedFont(0.9));
    m_port = lineField(tr("Port"), QStringLiteral("portField"), section);
    m_username = lineField(tr("Username"), QStringLiteral("usernameField"), section);
    for (QLineEdit *edit : {m_alias, m_hostName, m_port, m_username})
        rows->addWidget(edit);
    // These four fields are filled once. showForm() does not set them again, so a value the model
    // changed on its own would not appear here.
    m_alias->setText(m_model->alias());
    m_hostName->setText(m_model->hostName());
    m_port->setText(m_model->portText());
    m_username->setText(m_model->username());
    connect(m_alias, &QLineEdit::textEdited, m_model, &SSHHostEditorModel::setAlias);
    connect(m_hostName, &QLineEdit::textEdited, m_model, &SSHHostEditorModel::setHostName);
    // The port is passed on as the text typed, with no numeric check at this point.
    connect(m_port, &QLineEdit::textEdited, m_model, &SSHHostEditorModel::setPortText);
    connect(m_username, &QLineEdit::textEdited, m_model, &SSHHostEditorModel::setUsername);
    addSection(section);
}

void SSHHostEditor::buildAuth(QWidget *form)
{
    m_authSection = new SettingsFormSection(tr("Auth"), form);
    QVBoxLayout *rows = m_authSection->contentLayout();
    m_authMethod = new QComboBox(m_authSection);
    m_authMethod->setObjectName(QStringLiteral("authPicker"));
    m_authMethod->setAccessibleName(tr("Auth"));
    // The order matters: showForm() selects index 0 for the password and 1 for the key. The item
    // data, not the translated title, is what the model receives.
    m_authMethod->addItem(tr("Password"), QString::fromLatin1(SSHHostConfig::PasswordMethod));
    m_authMethod->addItem(tr("Private key"), QString::fromLatin1(SSHHostConfig::KeyMethod));
    rows->addWidget(m_authMethod);
    // activated fires on a user's choice only, so setCurrentIndex() in showForm() does not call
    // the model back.
    connect(m_authMethod, &QComboBox::activated, this,
            [this](int index) { m_model->setAuthMethod(m_authMethod->itemData(index).toString()); });

    auto *secretRow = new QHBoxLayout;
    // The password and key fields share one row and one secret in the model; showForm() makes
    // exactly one of them visible.
    m_password = lineField(tr("Password"), QStringLiteral("passwordField"), m_authSection);
    m_password->setFont(SettingsFormSection::monospacedFont(0.9));
    m_key = new QPlainTextEdit(m_authSection);
    m_key->setObjectName(QStringLiteral("keyField"));
    m_key->setPlaceholderText(tr("Private key (PEM / OpenSSH)"));
    m_key->setFont(SettingsFormSection::monospacedFont(0.9));
    // Measured after the font is set, since the limits follow its line height. With a line spacing
    // of 16 the field is 44 to 108 pixels high, two to six lines plus 12.
    const int line = m_key->fontMetrics().lineSpacing();
    m_key->setMinimumHeight(2 * line + 12);
    m_key->setMaximumHeight(6 * line + 12);
    m_reveal = new QToolButton(m_authSection);
    m_reveal->setObjectName(QStringLiteral("revealButton"));
    m_reveal->setAutoRaise(true);
    secretRow->addWidget(m_password, 1);
    secretRow->addWidget(m_key, 1);
    secretRow->addWidget(m_reveal);
    rows->addLayout(secretRow);
    connect(m_password, &QLineEdit::textEdited, m_model, &SSHHostEditorModel::setSecret);
    // textChanged also fires when code sets the text, unlike textEdited. The check keeps the
    // hidden key field from overwriting the secret while the password method is chosen.
    connect(m_key, &QPlainTextEdit::textChanged, this, [this] {
        if (m_model->usesKey())
            m_model->setSecret(m_key->toPlainText());
    });
    connect(m_reveal, &QToolButton::clicked, this, [this] { m_model->setShowSecret(!m_model->showSecret()); });
    addSection(m_authSection);
}

void SSHHostEditor::buildWorkspace(QWidget *form)
{
    auto *section = new SettingsFormSection(tr("Workspace"), form);
    section->setFooter(tr("Where the agent runs commands by default, e.g. /home/you/project."));
    m_workspace = lineField(tr("Remote working directory (optional)"), QStringLiteral("workspaceField"), section);
    m_workspace->setFont(SettingsFormSection::monospacedFont(0.9));
    m_workspace->setText(m_model->workspace());
    section->contentLayout()->addWidget(m_workspace);
    connect(m_workspace, &QLineEdit::textEdited, m_model, &SSHHostEditorModel::setWorkspace);
    addSection(section);
}

void SSHHostEditor::buildTest(QWidget *form)
{
    auto *section = new SettingsFormSection(QString(), form);
    section->setFooter(tr("Runs `uname -a` on the host. On first connect the host key is shown; it is pinned only once you "
                         "trust it."));
    QVBoxLayout *rows = section->contentLayout();
    m_testButton = new QPushButton(section);
    m_testButton->setObjectName(QStringLiteral("testButton"));
    m_testButton->setFlat(true);
    // The alignment keeps the flat button at its own width instead of stretching it over the row.
    rows->addWidget(m_testButton, 0, Qt::AlignLeft);
    connect(m_testButton, &QPushButton::clicked, m_model, &SSHHostEditorModel::testConnection);

    // One container for the question and its two buttons lets showTest() show or hide them
    // together.
    m_trustBox = new QWidget(section);
    m_trustBox->setObjectName(QStringLiteral("trustBox"));
    auto *trust = new QVBoxLayout(m_trustBox);
    trust->setContentsMargins(0, 0, 0, 0);
    m_trustText = new QLabel(m_trustBox);
    m_trustText->setObjectName(QStringLiteral("trustText"));
    m_trustText->setWordWrap(true);
    // Selectable, so that the fingerprint can be copied and compared elsewhere.
    m_trustText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_trustText->setFont(SettingsFormSection::monospacedFont(0.85));
    trust->addWidget(m_trustText);
    auto *buttons = new QHBoxLayout;
    auto *trustButton = new QPushButton(tr("Trust"), m_trustBox);
    trustButton->setObjectName(QStringLiteral("trustButton"));
    auto *dontTrust = new QPushButton(tr("Don't Trust"), m_trustBox);
    dontTrust->setObjectName(QStringLiteral("dontTrustButton"));
    buttons->addWidget(trustButton);
    buttons->addWidget(dontTrust);
    buttons->addStretch(1);
    trust->addLayout(buttons);
    rows->addWidget(m_trustBox);
    connect(trustButton, &QPushButton::clicked, m_model, &SSHHostEditorModel::trust);
    connect(dontTrust, &QPushButton::clicked, m_model, &SSHHostEditorModel::dontTrust);

    m_testResult = new QLabel(section);
    m_testResult->setObjectName(QStringLiteral("testResult"));
    m_testResult->setWordWrap(true);
    // Markup characters in a result are shown as they are, not interpreted.
    m_testResult->setTextFormat(Qt::PlainText);
    m_testResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_testResult->setFont(SettingsFormSection::monospacedFont(0.8));
    rows->addWidget(m_testResult);
    addSection(section);
}

void SSHHostEditor::showForm()
{
    SSHHostEditorModel &model = *m_model;
    setTitle(model.title());
    const bool valid = model.isValid();
    saveButton()->setEnabled(valid);
    // Repeated in showTest() with the same condition: validity changes with the form, the running
    // state with the test, and either update must leave the button right.
    m_testButton->setEnabled(valid && !model.testing());
    const int method = model.usesKey() ? 1 : 0;
    if (m_authMethod->currentIndex() != method)
        m_authMethod->setCurrentIndex(method);
    const bool password = model.authMethod() == QLatin1String(SSHHostConfig::PasswordMethod);
    m_key->setVisible(model.usesKey());
    m_password->setVisible(!model.usesKey());
    // Only the password method has something to reveal; the key field is a plain text box without
    // masking.
    m_reveal->setVisible(password);
    // Both conditions must hold for readable text. With the key method and showSecret() on, the
    // hidden password field still stays masked.
    m_password->setEchoMode(password && model.showSecret() ? QLineEdit::Normal : QLineEdit::Password);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    m_reveal->setIcon(
        SymbolIcons::icon(model.showSecret() ? QStringLiteral("eye.slash") : QStringLiteral("eye"), secondary));
    m_reveal->setToolTip(model.showSecret() ? tr("Hide") : tr("Show"));
    // Switching between the two fields keeps what was typed.
    showText(m_password, model.secret());
    // Setting the text would move the cursor to the start and clear the undo history. While the
    // user types a key, the model already holds the same text, so the field is left alone.
    if (m_key->toPlainText() != model.secret()) {
        // Without the blocker, textChanged would call setSecret() from within this update. It
        // silences only the editor's own signals, so the new text is still displayed.
        const QSignalBlocker quiet(m_key);
        m_key->setPlainText(model.secret());
    }
    m_authSection->setFooter(model.authFooter());
}

void SSHHostEditor::showTest()
{
    SSHHostEditorModel &model = *m_model;
    // Disabled during a test, so a second one cannot be started by a click.
    m_testButton->setEnabled(model.isValid() && !model.testing());
    m_testButton->setText(model.testing() ? tr("Testing…  Test connection") : tr("Test connection"));
    m_testButton->setIcon(SymbolIcons::icon(QStringLiteral("bolt.horizontal.circle"), palette().color(QPalette::Link)));
    const std::optional<QString> fingerprint = model.pendingFingerprint();
    // The question is visible only while the model has a fingerprint waiting for an answer.
    // Otherwise the label keeps its old text, unseen in the hidden box.
    m_trustBox->setVisible(fingerprint.has_value());
    if (fingerprint)
        m_trustText->setText(tr("The host presented this key:\n%1\nTrust it? Only a trusted key is pinned, and the "
                                "secret is sent only to a host with a pinned key.")
                                 .arg(*fingerprint));
    const std::optional<QString> result = model.testResult();
    m_testResult->setVisible(result.has_value());
    // Without a result the label is emptied as well as hidden, so no earlier outcome lingers in
    // it.
    m_testResult->setText(result.value_or(QString()));
    // The error colour is read from the theme on each call. It is also set when there is no
    // successful result yet, which does not show because the label is then hidden.
    SettingsFormSection::setTextColor(m_testResult, model.testOK() ? successColour() : QColor(theme().palette().error));
}
