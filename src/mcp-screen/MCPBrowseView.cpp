/*
 * Presents a registry search whose state lives in the model: typing goes to setQuery, and the
 * model's signals come back as showState, showAlert and showEditor. Choosing a row calls select. A
 * pending server then opens a message box, whose answer returns as continuePending or
 * cancelPending, and a config to edit opens the editor sheet, whose end returns as editorClosed.
 * Box and sheet open without blocking and delete themselves on close, so the QPointers that keep a
 * second one from opening clear themselves. Listing starts with the first show event, not in the
 * constructor.
 */
#include "mcp-screen/MCPBrowseView.h"

#include "chrome/DetachAndDeleteLater.h"
#include "chrome/SettingsForm.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsGroup.h"
#include "mcp-screen/MCPBrowseRow.h"
#include "mcp-screen/MCPServerEditor.h"
#include "mcp/MCPBrowseModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

MCPBrowseView::MCPBrowseView(const QUrl &registry, MCPStore &store, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_model(new MCPBrowseModel(registry, this))
    , m_store(store)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("mcpBrowseView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(4);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(tr("Search MCP servers (github, linear, docs…)"));
    m_search->setClearButtonEnabled(true);
    // As wide as the form's column below it.
    m_search->setMaximumWidth(SettingsForm::MaxColumnWidth);
    m_search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(20, 0, 20, 0);
    // Centred once it reaches the column's width.
    searchRow->addStretch(1);
    // With stretch 1000 against 1 on each side, the field takes nearly all the width: of 501
    // pixels, each side gets about a quarter of a pixel. Past the field's maximum width, the two
    // side stretches share what is left equally.
    searchRow->addWidget(m_search, 1000);
    searchRow->addStretch(1);
    column->addLayout(searchRow);
    connect(m_search, &QLineEdit::textChanged, m_model, &MCPBrowseModel::setQuery);

    m_form = new SettingsForm(this);
    m_form->addSection(QString(), tr(IntroText), true);
    m_statusRow = new QWidget;
    m_statusRow->setObjectName(QStringLiteral("statusRow"));
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(14, 4, 14, 4);
    m_progress = new QProgressBar(m_statusRow);
    m_progress->setObjectName(QStringLiteral("searchProgress"));
    // A range from 0 to 0 turns the bar into a busy indicator, as there is no known amount of work
    // to measure.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(120);
    m_status = SettingsFormSection::secondaryLabel(QString(), 0.85, m_statusRow);
    m_status->setObjectName(QStringLiteral("statusText"));
    m_status->setTextFormat(Qt::PlainText);
    status->addWidget(m_status, 1);
    status->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_form->addBlock(m_statusRow);
    m_list = m_form->addSection(QString());
    column->addWidget(m_form, 1);

    connect(m_model, &MCPBrowseModel::changed, this, &MCPBrowseView::showState);
    connect(m_model, &MCPBrowseModel::pendingChanged, this, &MCPBrowseView::showAlert);
    connect(m_model, &MCPBrowseModel::editingChanged, this, &MCPBrowseView::showEditor);
    // The signals report only later changes, so the first state is drawn by hand, once the widgets
    // it touches exist.
    showState();
}

// Qt sends a show event each time the page comes back into view. The flag keeps later ones from
// calling appear again and from pulling the focus back to the search field.
void MCPBrowseView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page is made anew each time it is pushed: it lists once.
    if (m_appeared)
        return;
    m_appeared = true;
    m_model->appear();
    m_search->setFocus();
}

QList<MCPBrowseRow *> MCPBrowseView::rows() const
{
    return m_list->rowsOf<MCPBrowseRow>();
}

QMessageBox *MCPBrowseView::alert() const
{
    return m_alert;
}

MCPServerEditor *MCPBrowseView::editor() const
{
    return m_editor;
}

void MCPBrowseView::showState()
{
    const QString text = m_model->statusText();
    m_progress->setVisible(m_model->isLoading());
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
    // The row goes away as a whole when there is neither progress nor text, so its margins leave
    // no gap above the results.
    m_statusRow->setVisible(m_model->isLoading() || !text.isEmpty());
    showRows();
}

void MCPBrowseView::showRows()
{
    // Rows are rebuilt only when the answer changed, not for the progress flag.
    m_list->setVisible(!m_model->results().isEmpty());
    // The rows themselves are the record of what is shown. When only the loading flag changed, the
    // two lists are equal and the rows stay, along with their keyboard focus. A different order
    // counts as a change, and an empty answer removes the old rows.
    QList<MCPRegistryServer> shown;
    for (MCPBrowseRow *row : rows())
        shown << row->server();
    if (shown == m_model->results())
        return;
    // rows() returns a list of its own, so taking rows out of the group doesn't disturb this loop.
    for (MCPBrowseRow *row : rows())
        detachAndDeleteLater(row);
    for (const MCPRegistryServer &server : m_model->results()) {
        auto *row = new MCPBrowseRow(server);
        connect(row, &MCPBrowseRow::chosen, m_model, &MCPBrowseModel::select);
        m_list->addRow(row);
    }
}

void MCPBrowseView::showAlert()
{
    // The signal says only that the pending server changed, so there may be none now. A box that
    // is already open is left as it is.
    const std::optional<MCPRegistryServer> &pending = m_model->pendingServer();
    if (!pending || m_alert)
        return;
    // A refusal takes the place of the warnings and is never mixed with them. Without one, the
    // warnings are joined by blank lines, one paragraph each.
    const std::optional<QString> refusal = MCPBrowseModel::refusal(*pending);
    const QString message = refusal ? *refusal : MCPBrowseModel::warnings(*pending).join(QStringLiteral("\n\n"));
    m_alert = new QMessageBox(QMessageBox::Warning, tr("Before you add this"), message, QMessageBox::NoButton, this);
    m_alert->setObjectName(QStringLiteral("addWarning"));
    m_alert->setTextFormat(Qt::PlainText);
    m_alert->setInformativeText(QString());
    QPushButton *cancel = m_alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelAdd"));
    // An entry that can't be added offers no way on.
    QPushButton *proceed = nullptr;
    if (!refusal) {
        proceed = m_alert->addButton(tr("Continue"), QMessageBox::AcceptRole);
        proceed->setObjectName(QStringLiteral("continueAdd"));
    }
    // Cancel is both the default and the escape button, so neither a quick Return nor Escape can
    // add anything.
    m_alert->setDefaultButton(cancel);
    m_alert->setEscapeButton(cancel);
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert->setWindowModality(Qt::WindowModal);
    // The lambda only compares proceed and never dereferences it. It is null for a refused entry,
    // so that box can end only in cancelPending.
    connect(m_alert, &QMessageBox::finished, this, [this, proceed] {
        // Any way out but Continue leaves things as they were.
        if (m_alert && proceed && m_alert->clickedButton() == proceed)
            m_model->continuePending();
        else
            m_model->cancelPending();
    });
    m_alert->open();
}

void MCPBrowseView::showEditor()
{
    const std::optional<MCPServerConfig> &editing = m_model->editing();
    if (!editing || m_editor)
        return;
    m_editor = new MCPServerEditor(*editing, m_store, m_theme, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes after both saving and cancelling, so the model learns of the end either way.
    // The editor has the store itself, so no result needs to be read here.
    connect(m_editor, &QDialog::finished, m_model, &MCPBrowseModel::editorClosed);
    m_editor->open();
}
