/*
 * Builds the large prompt dialog and keeps it in step with the composer model, which holds the
 * only lasting copy of the text. Edits go from the editor to the model, and changes made elsewhere
 * come back through inputTextChanged. The Send button follows the model's canSend, asked again
 * whenever text, attachments or the running state change. The constructor builds the widgets
 * first, then connects them, then styles them, because the later steps use what the earlier ones
 * made.
 */
#include "conversation-screen/PromptComposerView.h"

#include "chrome/SheetChrome.h"
#include "chrome/SymbolIcons.h"
#include "chrome/WindowControls.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/AttachmentChips.h"
#include "conversation-screen/FilePicker.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The view model, its composer and the theme are held by reference and not owned, so they must
// outlive the dialog.
PromptComposerView::PromptComposerView(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_theme(theme)
    , m_vm(vm)
    , m_composerModel(vm.composer())
{
    setObjectName(QStringLiteral("promptComposer"));
    setWindowTitle(QString::fromUtf8(Title));
    setMinimumSize(560, 420);
    resize(760, 600);
    // buildContent runs as an argument here and sets m_editor, m_attach, m_send and m_chips, which
    // the connections below dereference.
    SheetChrome::fill(
        this, buildContent(), QString::fromUtf8(Title), [this] { reject(); }, m_theme);

    // The editor and the composer's field are one text: the model's input.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // The comparison ends the round trip: typing "a" updates the model, its signal finds the
        // same text in the editor, and nothing is written again.
        if (m_editor->toPlainText() != m_composerModel.inputText())
            m_composerModel.setInputText(m_editor->toPlainText());
    });
    connect(&m_composerModel, &ComposerModel::inputTextChanged, this, [this] {
        // Setting the text again would move the cursor to the start and clear the undo history, so
        // this happens only when the model really differs from the editor.
        if (m_editor->toPlainText() != m_composerModel.inputText())
            m_editor->setPlainText(m_composerModel.inputText());
        syncSend();
    });
    connect(m_attach, &QToolButton::clicked, this, [this] {
        // The picker's callback captures the model's address instead of the dialog, so adding the
        // chosen files touches no dialog member.
        TerminalViewModel *vm = &m_vm;
        FilePicker::present(this, [vm](const QList<QUrl> &urls) {
            for (const QUrl &url : urls)
                vm->composer().attachFile(url);
        });
    });
    connect(m_send, &QPushButton::clicked, this, [this] {
        // The dialog is closed before the model submits, so whatever submit sets off runs with the
        // editor already hidden.
        accept();
        m_composerModel.submit(false);
    });
    // The list needs one common pointer type, so a signal added here must have the same parameters
    // as the others.
    for (auto signal : {&ComposerModel::attachmentsChanged, &ComposerModel::imageAttachmentsChanged,
                        &ComposerModel::pendingAttachmentsChanged})
        connect(&m_composerModel, signal, this, &PromptComposerView::syncSend);
    connect(&m_vm.agentRun(), &AgentRun::isRunningChanged, this, &PromptComposerView::syncSend);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &PromptComposerView::restyle);
    // Must follow SheetChrome::fill, because restyle looks up the content widget by name among the
    // dialog's children and uses the result unchecked.
    restyle();
    syncSend();
}

QWidget *PromptComposerView::buildContent()
{
    auto *content = new QWidget;
    // restyle uses this name twice, to find the widget and as the selector of its style rule, so
    // all three strings must stay equal.
    content->setObjectName(QStringLiteral("composerContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(12, 8, 12, 8);
    toolbar->addWidget(new WindowControls([this] { reject(); }, nullptr, nullptr, SheetChrome::ControlsSize,
                                          SheetChrome::ControlsGap));
    toolbar->addStretch(1);
    m_attach = new QToolButton(content);
    m_attach->setObjectName(QStringLiteral("composerAttach"));
    m_attach->setAutoRaise(true);
    m_attach->setToolTip(tr("Attach files"));
    m_attach->setIconSize(QSize(16, 16));
    toolbar->addWidget(m_attach);
    m_send = new QPushButton(tr("Send"), content);
    m_send->setObjectName(QStringLiteral("composerSend"));
    QFont bold = m_send->font();
    bold.setBold(true);
    m_send->setFont(bold);
    toolbar->addWidget(m_send);
    column->addLayout(toolbar);

    m_chips = new AttachmentChips(m_vm, m_theme, content);
    auto *chipsRow = new QVBoxLayout;
    chipsRow->setContentsMargins(12, 10, 12, 0);
    chipsRow->addWidget(m_chips);
    column->addLayout(chipsRow);

    m_editor = new QPlainTextEdit(content);
    m_editor->setObjectName(QStringLiteral("composerEditor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlaceholderText(QString::fromUtf8(Placeholder));
    // Filled before the constructor connects textChanged, so opening the dialog on an existing
    // draft writes nothing back to the model.
    m_editor->setPlainText(m_composerModel.inputText());
    m_editor->document()->setDocumentMargin(8);
    column->addWidget(m_editor, 1);
    return content;
}

void PromptComposerView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_editor->setFocus(); // typing goes straight into the editor
}

void PromptComposerView::restyle()
{
    const Palette palette = m_theme.palette();
    const QString background = Color::hexString(Color::fromHex(palette.background));
    const QString accent = Color::hexString(Color::fromHex(palette.accent));
    findChild<QWidget *>(QStringLiteral("composerContent"))
        ->setStyleSheet(QStringLiteral("#composerContent { background: %1; }").arg(background));
    m_editor->setFont(m_theme.font(1.2));
    // Starts from the editor's own palette, so roles not set below keep their present colours.
    QPalette colours = m_editor->palette();
    colours.setColor(QPalette::Base, Color::fromHex(palette.background));
    colours.setColor(QPalette::Text, Color::fromHex(palette.accent));
    colours.setColor(QPalette::Highlight, Color::fromHex(palette.accent));
    QColor placeholder = Color::fromHex(palette.plain);
    placeholder.setAlphaF(0.55);
    colours.setColor(QPalette::PlaceholderText, placeholder);
    m_editor->setPalette(colours);
    m_attach->setIcon(SymbolIcons::icon(QStringLiteral("paperclip"), Color::fromHex(palette.accent), 16));
    // The plain rule would colour the button in every state, so the disabled rule is needed to
    // show that Send is off.
    m_send->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: gray; }").arg(accent));
}

void PromptComposerView::syncSend()
{
    m_send->setEnabled(m_composerModel.canSend());
}
