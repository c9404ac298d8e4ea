/*
 * Ties the fields of a server form to an editor model in both directions. Each edit goes to one of
 * the model's setters, and formChanged runs showForm, which brings all the widgets in line with
 * the model. This doesn't circle, because texts and the transport index are written only when they
 * differ. The sections for both transports are built once, and showForm picks which of them are
 * visible. Save goes to the model, and the sheet accepts when the model emits saved.
 */
#include "mcp-screen/MCPServerEditor.h"

#include "chrome/SecretField.h"
#include "chrome/SettingsFormSection.h"
#include "mcp/MCPServerEditorModel.h"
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

// A plain-text field that grows with its lines, from one to four.
QPlainTextEdit *growingField(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    edit->setFont(SettingsFormSection::monospacedFont(0.9));
    // Tab moves on to the next field instead of putting a tab character into the text.
    edit->setTabChangesFocus(true);
    const auto fit = [edit] {
        // Counts lines ended by a line break, not wrapped ones; an empty document has one. Six
        // lines are held to four: with a line spacing of 16, a document margin of 4 and no
        // contents margins, the height is 4 * 16 + 8 + 2 = 74.
        const int lines = std::clamp(int(edit->document()->blockCount()), 1, 4);
        const QMargins margins = edit->contentsMargins();
        edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + int(2 * edit->document()->documentMargin())
                             + margins.top() + margins.bottom() + 2);
    };
    // textChanged also fires for text set by the program, so a stored text of several lines gets
    // its height too. The call below sets the height for the empty field, before any signal.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, fit);
    fit();
    return edit;
}

// Only a different text is set, so the caret stays where the user types.
void showPlainText(QPlainTextEdit *edit, const QString &text)
{
    // setPlainText would also drop the undo history and emit textChanged, which calls the model's
    // setter again. The comparison ends that round trip.
    if (edit->toPlainText() != text)
        edit->setPlainText(text);
}

} // namespace

MCPServerEditor::MCPServerEditor(const MCPServerConfig &server, MCPStore &store, ThemeStore &theme, QWidget *parent)
    : SettingsEditorSheet(QStringLiteral("mcpServerEditor"), theme, parent)
    , m_model(new MCPServerEditorModel(server, store, this))
{
    // All three builders must run before showForm, which touches the fields of both transports
    // whichever one is chosen.
    buildGeneral(form());
    buildRemote(form());
    buildLocal(form());
    connect(saveButton(), &QPushButton::clicked, m_model, &MCPServerEditorModel::save);
    connect(m_model, &MCPServerEditorModel::formChanged, this, &MCPServerEditor::showForm);
    // The click itself doesn't close the sheet; it stays open, with its problem line, until the
    // model reports the save.
    connect(m_model, &MCPServerEditorModel::saved, this, &QDialog::accept);
    // The eye colour is taken from the palette inside showForm, so a change of theme has to run it
    // again.
    connect(&theme, &ThemeStore::themeChanged, this, &MCPServerEditor::showForm);
    showForm();
}

void MCPServerEditor::buildGeneral(QWidget *form)
{
    m_general = new SettingsFormSection(QString(), form);
    QVBoxLayout *rows = m_general->contentLayout();
    m_alias = lineField(tr("Alias (e.g. github, filesystem)"), QStringLiteral("aliasField"), m_general);
    rows->addWidget(m_alias);
    auto *transportRow = new QHBoxLayout;
    auto *label = new QLabel(tr("Transport"), m_general);
    m_transport = new QComboBox(m_general);
    m_transport->setObjectName(QStringLiteral("transportPicker"));
    m_transport->setAccessibleName(tr("Transport"));
    // The order of the two items matters: showForm selects by position, 0 for remote and 1 for
    // local. The user's choice travels as the item's data instead, so the model never sees an
    // index.
    m_transport->addItem(tr("Remote (HTTP)"), QString::fromLatin1(MCPServerConfig::HttpTransport));
    m_transport->addItem(tr("Local (stdio, via laptop)"), QString::fromLatin1(MCPServerConfig::StdioTransport));
    label->setBuddy(m_transport);
    transportRow->addWidget(label);
    transportRow->addStretch(1);
    transportRow->addWidget(m_transport);
    rows->addLayout(transportRow);
    // textEdited and activated fire only for the user's own actions. What showForm writes into
    // these widgets therefore doesn't come back to the model as an edit.
    connect(m_alias, &QLineEdit::textEdited, m_model, &MCPServerEditorModel::setAlias);
    connect(m_transport, &QComboBox::activated, this,
            [this](int index) { m_model->setTransport(m_transport->itemData(index).toString()); });
    addSection(m_general);
}

void MCPServerEditor::buildRemote(QWidget *form)
{
    m_endpoint = new SettingsFormSection(tr("Endpoint"), form);
    m_url = lineField(QStringLiteral("https://mcp.example.com/mcp"), QStringLiteral("urlField"), m_endpoint);
    m_url->setFont(SettingsFormSection::monospacedFont(0.9));
    m_endpoint->contentLayout()->addWidget(m_url);
    connect(m_url, &QLineEdit::textEdited, m_model, &MCPServerEditorModel::setUrl);
    addSection(m_endpoint);

    m_auth = new SettingsFormSection(tr("Auth"), form);
    m_token = new SecretField(m_auth);
    m_token->setObjectName(QStringLiteral("tokenField"));
    m_token->lineEdit()->setObjectName(QStringLiteral("tokenEdit"));
    m_token->lineEdit()->setPlaceholderText(tr("Bearer token (optional)"));
    m_token->lineEdit()->setFont(SettingsFormSection::monospacedFont(0.9));
    m_auth->contentLayout()->addWidget(m_token);
    connect(m_token->lineEdit(), &QLineEdit::textEdited, m_model, &MCPServerEditorModel::setToken);
    // Whether the token is readable is kept in the model too, since showForm sets it again on each
    // run and would otherwise undo the user's choice.
    connect(m_token, &SecretField::revealedChanged, m_model, &MCPServerEditorModel::setShowToken);
    addSection(m_auth);
}

void MCPServerEditor::buildLocal(QWidget *form)
{
    m_commandSection = new SettingsFormSection(tr("Command"), form);
    m_command = lineField(tr("Command (e.g. npx)"), QStringLiteral("commandField"), m_commandSection);
    m_command->setFont(SettingsFormSection::monospacedFont(0.9));
    m_args = growingField(tr("Arguments (space/newline separated)"), QStringLiteral("argsField"), m_commandSection);
    m_commandSection->contentLayout()->addWidget(m_command);
    m_commandSection->contentLayout()->addWidget(m_args);
    connect(m_command, &QLineEdit::textEdited, m_model, &MCPServerEditorModel::setCommand);
    // QPlainTextEdit has no signal for user edits alone, and textChanged carries no text. The
    // lambda reads the whole field, and the comparison in showPlainText keeps the program's own
    // writes from going round again.
    connect(m_args, &QPlainTextEdit::textChanged, this, [this] { m_model->setArgsText(m_args->toPlainText()); });
    addSection(m_commandSection);

    m_envSection = new SettingsFormSection(tr("Environment"), form);
    m_envSection->setFooter(tr("Example — Command: npx · Args: -y @modelcontextprotocol/server-filesystem /path. Runs "
                               "on your laptop companion."));
    m_env = growingField(tr("KEY=VALUE per line (optional)"), QStringLiteral("envField"), m_envSection);
    m_envSection->contentLayout()->addWidget(m_env);
    // Passes the text as typed, with its line breaks; nothing is split into keys and values here.
    connect(m_env, &QPlainTextEdit::textChanged, this, [this] { m_model->setEnvText(m_env->toPlainText()); });
    addSection(m_envSection);
}

void MCPServerEditor::showForm()
{
    const MCPServerEditorModel &model = *m_model;
    setTitle(model.title());
    // Setting a line edit's text moves the caret to its end, so an equal text is left alone. When
    // the user types a letter in mid-word, the model's answer normally matches the field and the
    // caret stays put. The url, token and command fields below follow the same rule.
    if (m_alias->text() != model.alias())
        m_alias->setText(model.alias());
    // These positions match the order in which buildGeneral adds the items.
    const int transport = model.isLocal() ? 1 : 0;
    if (m_transport->currentIndex() != transport)
        m_transport->setCurrentIndex(transport);
    m_general->setFooter(model.transportFooter());
    if (m_url->text() != model.url())
        m_url->setText(model.url());
    if (m_token->lineEdit()->text() != model.token())
        m_token->lineEdit()->setText(model.token());
    m_token->setRevealed(model.showToken());
    m_token->setEyeColor(palette().color(QPalette::PlaceholderText));
    m_auth->setFooter(model.authFooter());
    if (m_command->text() != model.command())
        m_command->setText(model.command());
    showPlainText(m_args, model.argsText());
    showPlainText(m_env, model.envText());
    // Only the sections of the chosen transport show; the others keep their text.
    m_endpoint->setVisible(!model.isLocal());
    m_auth->setVisible(!model.isLocal());
    m_commandSection->setVisible(model.isLocal());
    m_envSection->setVisible(model.isLocal());
    // Runs on each formChanged, so the button follows the form while the user types.
    saveButton()->setEnabled(model.canSave());
    // One line under the form: why Save is held back, or what Save could not keep.
    const QString problem
        = model.isValid() && !model.blockedReason().isEmpty() ? model.blockedReason() : model.saveProblem();
    // A blocked reason is shown only for a valid form. If the form is invalid, or nothing blocks
    // it, the line carries saveProblem instead, so a reason "X" on an invalid form doesn't appear.
    showProblem(problem);
}
