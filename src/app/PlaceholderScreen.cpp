#include "app/PlaceholderScreen.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholder:") + name);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(name, this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    label->setFont(font);
    layout->addWidget(label);
}
