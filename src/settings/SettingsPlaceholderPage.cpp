#include "settings/SettingsPlaceholderPage.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsPlaceholderPage::SettingsPlaceholderPage(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsPlaceholder"));
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    auto *name = new QLabel(title, this);
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setWeight(QFont::DemiBold);
    name->setFont(big);
    column->addWidget(name);
    auto *note = new QLabel(tr("Not available in this version yet."), this);
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note);
    column->addStretch(2);
}
