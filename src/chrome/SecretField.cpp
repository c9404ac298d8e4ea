#include "chrome/SecretField.h"

#include "chrome/SettingsFormSection.h"
#include "chrome/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

SecretField::SecretField(QWidget *parent)
    : QWidget(parent)
    , m_eyeColor(palette().color(QPalette::PlaceholderText))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_edit = new QLineEdit(this);
    m_edit->setFont(SettingsFormSection::monospacedFont(1.0));
    m_edit->setEchoMode(QLineEdit::Password);
    // Keys are typed or pasted exactly: no prediction, nothing remembered.
    m_edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    row->addWidget(m_edit, 1);
    m_eye = new QToolButton(this);
    m_eye->setAutoRaise(true);
    row->addWidget(m_eye);
    connect(m_eye, &QToolButton::clicked, this, [this] { setRevealed(!m_revealed); });
    updateEye();
}

void SecretField::setRevealed(bool revealed)
{
    if (revealed == m_revealed)
        return;
    m_revealed = revealed;
    m_edit->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    updateEye();
    emit revealedChanged(revealed);
}

void SecretField::setEyeColor(const QColor &color)
{
    m_eyeColor = color;
    updateEye();
}

void SecretField::updateEye()
{
    const QString symbol = m_revealed ? QStringLiteral("eye.slash") : QStringLiteral("eye");
    m_eye->setIcon(SymbolIcons::icon(symbol, m_eyeColor, 16));
    m_eye->setAccessibleName(m_revealed ? tr("Hide key") : tr("Show key"));
    m_eye->setObjectName(symbol);
}
