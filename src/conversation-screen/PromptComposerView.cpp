#include "conversation-screen/PromptComposerView.h"

#include "conversation-model/TerminalViewModel.h"
#include "core/Color.h"
#include "core/ThemeStore.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

PromptComposerView::PromptComposerView(TerminalViewModel &vm, QWidget *parent)
    : QDialog(parent)
    , m_vm(vm)
    , m_editor(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("promptComposer"));
    setWindowTitle(tr("Compose"));
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);
    m_editor->setObjectName(QStringLiteral("composerEditor"));
    m_editor->setPlainText(m_vm.inputText());
    m_editor->setFont(ThemeStore::shared().font(1.0));
    layout->addWidget(m_editor, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_send = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    m_send->setObjectName(QStringLiteral("composerSend"));
    layout->addWidget(buttons);

    // The editor and the composer's field are one text: the model's input.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_editor->toPlainText() != m_vm.inputText())
            m_vm.setInputText(m_editor->toPlainText());
    });
    connect(&m_vm, &TerminalViewModel::inputTextChanged, this, [this] {
        if (m_editor->toPlainText() != m_vm.inputText())
            m_editor->setPlainText(m_vm.inputText());
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_send, &QPushButton::clicked, this, [this] {
        accept();
        m_vm.submit(false);
    });
    connect(&m_vm, &TerminalViewModel::isRunningChanged, this, [this] { m_send->setEnabled(!m_vm.isRunning()); });
    m_send->setEnabled(!m_vm.isRunning());
}
