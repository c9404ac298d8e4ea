/*
 * Lays out a text view that takes the spare height above a Close button, with the wrapping chosen
 * by the subclass.
 */
#include "conversation-screen/ReadOnlyTextSheet.h"

#include "theme/ThemeStore.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

ReadOnlyTextSheet::ReadOnlyTextSheet(const QString &text, const ThemeStore &theme, QPlainTextEdit::LineWrapMode wrap,
                                     QWidget *parent)
    : QDialog(parent)
    , m_text(new QPlainTextEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    m_text->setReadOnly(true);
    // Replaces the flags that read-only mode has just set, so it must come after it; text can then
    // be selected from the keyboard too.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(wrap);
    m_text->setFont(theme.font(1.0));
    m_text->setPlainText(text);
    layout->addWidget(m_text, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
