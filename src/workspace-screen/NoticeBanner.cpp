#include "workspace-screen/NoticeBanner.h"

#include "chrome/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NoticeBanner::NoticeBanner(const QColor &color, const QString &title, const QString &text, QWidget *parent)
    : QFrame(parent)
    , m_color(color)
{
    QColor faint = color;
    faint.setAlphaF(0.12f);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, faint);
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), color, 14, devicePixelRatioF()));
    top->addWidget(symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("noticeTitle"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 0.92);
    titleLabel->setFont(bold);
    texts->addWidget(titleLabel);
    auto *body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("noticeText"));
    body->setWordWrap(true);
    QFont small = body->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    body->setFont(small);
    body->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(body);
    top->addLayout(texts, 1);
    column->addLayout(top);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(10);
    m_buttons->addStretch(1);
    column->addLayout(m_buttons);
}

QPushButton *NoticeBanner::addButton(const QString &text, const QString &symbol, bool prominent)
{
    auto *button = new QPushButton(text, this);
    QFont font = button->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    const QColor ink = prominent ? QColor(Qt::white) : palette().color(QPalette::ButtonText);
    if (!symbol.isEmpty())
        button->setIcon(SymbolIcons::icon(symbol, ink, 14));
    if (prominent)
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                             "border-radius: 6px; padding: 4px 10px; }")
                                  .arg(m_color.name()));
    m_buttons->insertWidget(m_buttons->count() - 1, button);
    return button;
}
