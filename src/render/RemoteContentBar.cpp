/*
 * Shows a strip with a button once the page reports refused remote content, and hides it when the
 * user allows it. A click passes the permission to the page, then emits allowed() so the document
 * can be loaded again; theme changes only recolour the strip.
 */
#include "render/RemoteContentBar.h"

#include "render/WebPage.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

RemoteContentBar::RemoteContentBar(WebPage &page, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_theme(theme)
    , m_message(new QLabel(QString::fromLatin1(Message), this))
    , m_load(new QPushButton(QString::fromLatin1(ButtonText), this))
{
    setObjectName(QStringLiteral("remoteContentBar"));
    setAttribute(Qt::WA_StyledBackground);
    m_message->setTextFormat(Qt::PlainText);
    m_load->setObjectName(QStringLiteral("loadRemoteContent"));
    m_load->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    row->addWidget(m_message, 1);
    row->addWidget(m_load);
    hide();

    // A refusal reported after permission was given does not bring the bar back.
    connect(&m_page, &WebPage::remoteContentBlocked, this, [this] {
        if (!m_page.remoteContentAllowed())
            show();
    });
    connect(m_load, &QPushButton::clicked, this, [this] {
        // The page must have the permission before allowed() goes out: a reload started by that
        // signal would otherwise be refused again.
        m_page.allowRemoteContent();
        hide();
        emit allowed();
    });
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &RemoteContentBar::restyle);
    restyle();
}

void RemoteContentBar::restyle()
{
    const Palette palette = m_theme.palette();
    // The id selector keeps the background and bottom border on the bar itself; a bare QWidget
    // rule would reach the children too.
    setStyleSheet(QStringLiteral("QWidget#remoteContentBar { background: %1; border-bottom: 1px solid %2; }"
                                 " QLabel { color: %3; }")
                      .arg(Color::withOpacity(Color::fromHex(palette.surface), 0.95).name(QColor::HexArgb),
                           Color::withOpacity(Color::fromHex(palette.border), 0.6).name(QColor::HexArgb),
                           palette.plain));
}
