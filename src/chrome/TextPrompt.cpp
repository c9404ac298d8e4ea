/*
 * Builds a one-line text prompt in two looks that share one body. Both constructors set up a
 * window-modal dialog that deletes itself on close, then have addBody() make the message, field
 * and buttons; they differ in where the title stands and in what Return does. The typed text lives
 * only in the field, so whoever asked has to read it before the dialog is deleted.
 */
#include "chrome/TextPrompt.h"

#include "chrome/SheetChrome.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ThemedMinimumWidth = 360;

} // namespace

TextPrompt::TextPrompt(const QString &title, const QString &message, const QString &placeholder,
                       const QString &acceptText, QWidget *parent)
    : QDialog(parent)
    , m_title(new QLabel(title, this))
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    // Has to come before the loop below: m_cancel and m_accept are null until addBody() has made
    // them.
    addBody(this, layout, message, placeholder, acceptText);
    // Return in the field commits nothing by itself.
    for (QPushButton *button : {m_cancel, m_accept})
        button->setAutoDefault(false);
}

TextPrompt::TextPrompt(const QString &title, const QString &message, const QString &placeholder,
                       const QString &acceptText, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(ThemedMinimumWidth);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    // In line with the title in the bar above.
    const int side = SheetChrome::HeaderHorizontalPadding;
    column->setContentsMargins(side, 12, side, 12);
    addBody(body, column, message, placeholder, acceptText);
    // Cancel closes it; a close circle as well would say the same twice.
    SheetChrome *chrome = SheetChrome::fill(this, body, title, {}, theme);
    // The bar's own label serves as the title here, so titleLabel() works for both looks.
    m_title = chrome->titleLabel();
    // Without this, Cancel would become the default button on getting the focus, and Return would
    // then cancel.
    m_cancel->setAutoDefault(false);
    m_accept->setDefault(true);
}

void TextPrompt::addBody(QWidget *body, QVBoxLayout *layout, const QString &message, const QString &placeholder,
                         const QString &acceptText)
{
    m_message = new QLabel(message, body);
    m_message->setObjectName(QStringLiteral("promptMessage"));
    // Plain text, so that a message holding something like "<b>" shows it as written.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_field = new QLineEdit(body);
    m_field->setObjectName(QStringLiteral("promptField"));
    m_field->setPlaceholderText(placeholder);
    auto *buttons = new QDialogButtonBox(body);
    m_cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_accept = buttons->addButton(acceptText, QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    layout->addWidget(m_message);
    layout->addWidget(m_field);
    layout->addWidget(buttons);
}
