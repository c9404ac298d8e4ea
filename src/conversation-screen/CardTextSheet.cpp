#include "conversation-screen/CardTextSheet.h"

#include "theme/ThemeStore.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CardTextSheet::CardTextSheet(const QString &text, const ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("cardTextSheet"));
    setWindowTitle(tr("The whole card"));
    auto *layout = new QVBoxLayout(this);
    m_text->setObjectName(QStringLiteral("cardText"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(theme.font(1.0));
    m_text->setPlainText(text);
    layout->addWidget(m_text, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
