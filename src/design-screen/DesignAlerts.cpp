/*
 * Keeps the design tab's dialogs in step with its model. Each model signal runs one show method,
 * which reads the model and opens, updates or closes its dialog. When a dialog finishes, its
 * handler forgets the pointer first and then reports the outcome to the model. That order matters
 * because the model's answer may signal back into the same show method, which must not find the
 * finished dialog.
 */
#include "design-screen/DesignAlerts.h"

#include "design-screen/DesignTabModel.h"
#include "design-screen/TemplatePickerSheet.h"
#include "design/SpecState.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

DesignAlerts::DesignAlerts(DesignTabModel &model, ThemeStore &theme, QWidget *window)
    : QObject(window)
    , m_model(model)
    , m_theme(theme)
    , m_window(window)
{
    // Only changes are followed: a message or question already set in the model at this point
    // doesn't open a dialog by itself.
    connect(&model.state(), &SpecState::alertMessageChanged, this, &DesignAlerts::showActionAlert);
    connect(&model, &DesignTabModel::saveErrorChanged, this, &DesignAlerts::showSaveFailed);
    connect(&model, &DesignTabModel::showSaveAsChanged, this, &DesignAlerts::showSaveAs);
    connect(&model, &DesignTabModel::replaceQuestionChanged, this, &DesignAlerts::showReplaceQuestion);
    connect(&model, &DesignTabModel::showNewScreenChanged, this, &DesignAlerts::showPicker);
}

// Null while no picker is open.
TemplatePickerSheet *DesignAlerts::picker() const
{
    return m_picker;
}

// Returns the box unopened, so the caller can add buttons and connect to finished first. It
// deletes itself on close, so callers must hold it in a QPointer or drop it when it finishes.
QMessageBox *DesignAlerts::openAlert(const QString &title, const QString &text, const char *objectName)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, m_window);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setTextFormat(Qt::PlainText); // messages and errors verbatim, never markup
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

// No text closes the alert, a new text replaces the one in an open alert, and otherwise an alert
// is made. The finished handler keeps a reference to `alert`, so callers must pass a member, not a
// local pointer.
void DesignAlerts::showMessage(QPointer<QMessageBox> &alert, const std::optional<QString> &text, const char *title,
                               const char *objectName, const std::function<void()> &clear)
{
    if (!text) {
        if (alert)
            alert->close();
        return;
    }
    if (alert) {
        alert->setText(*text);
        return;
    }
    alert = openAlert(QString::fromUtf8(title), *text, objectName);
    alert->addButton(QMessageBox::Ok);
    // However it closes, the text goes; a new text opens a new alert.
    connect(alert, &QMessageBox::finished, this, [&alert, clear] {
        alert.clear();
        clear();
    });
    alert->open();
}

void DesignAlerts::showActionAlert()
{
    // Dismissing the alert empties the state's message. If that signals a change, this runs again
    // with no text and no alert, and does nothing.
    showMessage(m_action, m_model.state().alertMessage(), ActionTitle, "designActionAlert",
                [this] { m_model.state().setAlertMessage(std::nullopt); });
}

void DesignAlerts::showSaveFailed()
{
    showMessage(m_saveFailed, m_model.saveError(), SaveFailedTitle, "designSaveFailedAlert",
                [this] { m_model.setSaveError(std::nullopt); });
}

void DesignAlerts::showSaveAs()
{
    if (!m_model.showSaveAs()) {
        if (m_saveAs)
            m_saveAs->close();
        return;
    }
    // A prompt that is already open is kept, along with the name being typed.
    if (m_saveAs)
        return;
    m_saveAs = new QDialog(m_window);
    m_saveAs->setObjectName(QStringLiteral("designSaveAsPrompt"));
    m_saveAs->setWindowTitle(QString::fromUtf8(SaveAsTitle));
    m_saveAs->setWindowModality(Qt::WindowModal);
    m_saveAs->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(m_saveAs);
    auto *title = new QLabel(QString::fromUtf8(SaveAsTitle), m_saveAs);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto *message = new QLabel(QString::fromUtf8(SaveAsMessage), m_saveAs);
    message->setTextFormat(Qt::PlainText);
    layout->addWidget(message);
    // Given its first text before the connection below, so filling in the current name writes
    // nothing back. From then on each edit goes to the model, which is why confirmSaveAs needs no
    // name.
    m_saveAsField = new QLineEdit(m_model.screenName(), m_saveAs);
    m_saveAsField->setObjectName(QStringLiteral("designSaveAsName"));
    m_saveAsField->setPlaceholderText(QString::fromUtf8(SaveAsPlaceholder));
    connect(m_saveAsField, &QLineEdit::textChanged, &m_model, &DesignTabModel::setScreenName);
    layout->addWidget(m_saveAsField);
    auto *buttons = new QDialogButtonBox(m_saveAs);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("designSaveAsCancel"));
    QPushButton *save = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("designSaveAsSave"));
    // Makes Return in the name field save.
    save->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, m_saveAs, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, m_saveAs, &QDialog::reject);
    // Escape and closing the window end as a rejection, the same as Cancel, and only lower the
    // model's flag.
    connect(m_saveAs, &QDialog::finished, this, [this](int result) {
        m_saveAs.clear();
        if (result == QDialog::Accepted)
            m_model.confirmSaveAs();
        else
            m_model.setShowSaveAs(false);
    });
    m_saveAs->open();
}

void DesignAlerts::showReplaceQuestion()
{
    const auto file = m_model.replaceQuestion();
    if (!file) {
        if (m_replace)
            m_replace->close();
        return;
    }
    if (m_replace)
        return;
    m_replace = openAlert(QString::fromUtf8(ReplaceTitle),
                          tr("%1 already exists, and this screen was not opened from it. Replace it?").arg(*file),
                          "designReplaceQuestion");
    m_replace->addButton(tr("Replace"), QMessageBox::DestructiveRole)->setObjectName(QStringLiteral("designReplace"));
    m_replace->addButton(QMessageBox::Cancel);
    connect(m_replace, &QMessageBox::finished, this, [this] {
        // Read while m_replace is still set. Only the Replace button has the destructive role, so
        // Cancel, Escape or closing the box all leave the file unreplaced.
        const bool replace = m_replace->buttonRole(m_replace->clickedButton()) == QMessageBox::DestructiveRole;
        m_replace.clear();
        if (replace)
            m_model.confirmReplace();
        else
            m_model.cancelReplace();
    });
    m_replace->open();
}

void DesignAlerts::showPicker()
{
    if (!m_model.showNewScreen()) {
        if (m_picker)
            m_picker->close();
        return;
    }
    if (m_picker)
        return;
    // The sheet hands over the chosen template and name; the callback captures the model itself
    // and so doesn't depend on this object.
    m_picker = new TemplatePickerSheet(
        [model = &m_model](const ScreenTemplate *screenTemplate, const QString &name) {
            model->createScreen(screenTemplate, name);
        },
        m_theme, m_window);
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    // Runs however the sheet ends, so the model's flag is lowered after a cancel too and a later
    // request can open a new sheet.
    connect(m_picker, &QDialog::finished, this, [this] {
        m_picker.clear();
        m_model.setShowNewScreen(false);
    });
    m_picker->open();
}
