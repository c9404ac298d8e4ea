/*
 * Puts a symbol beside a column of title, explanation and button, on a tinted ground painted by
 * hand. The orange parts are fixed, while restyle() takes the text and button icon colours from
 * the theme, once at construction and again at each appearance change. A click on the button is
 * only passed on as openRequested(); the banner opens nothing itself.
 */
#include "devices-screen/SigningBanner.h"

#include "chrome/SymbolIcons.h"
#include "devices-screen/SymbolLabel.h"
#include "devices-screen/TextInk.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QColor signingOrange()
{
    // The dereference needs Color::fromName() to know this name.
    return *Color::fromName(QStringLiteral("orange"));
}

} // namespace

SigningBanner::SigningBanner(ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_symbol(new SymbolLabel(18, this))
    , m_title(new QLabel(tr("One-time signing setup needed"), this))
    , m_text(new QLabel(tr("This bundle id has no provisioning profile yet. Open the project in Xcode, choose your "
                           "Team under Signing & Capabilities (Xcode creates the profile), then Build & Install "
                           "again — future builds are headless."),
                        this))
    , m_open(new QPushButton(tr("Open in Xcode"), this))
{
    setObjectName(QStringLiteral("signingBanner"));
    m_symbol->setSymbol(QStringLiteral("signature"), signingOrange());
    // Wrapped, or a long line would make the banner wider than the panel.
    m_title->setWordWrap(true);
    m_text->setWordWrap(true);
    // Inside a dialog, Enter must not press this button merely because it has the focus or comes
    // first.
    m_open->setAutoDefault(false);
    connect(m_open, &QPushButton::clicked, this, &SigningBanner::openRequested);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_title);
    texts->addWidget(m_text);
    texts->addSpacing(2);
    texts->addWidget(m_open, 0, Qt::AlignLeft);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    // The texts take all the width the symbol leaves, which gives the wrapped lines their room.
    row->addLayout(texts, 1);

    connect(&m_theme, &ThemeStore::appearanceChanged, this, &SigningBanner::restyle);
    restyle();
}

QColor SigningBanner::groundColour()
{
    // The opacity is in the colour itself, so whatever lies behind the banner shines through the
    // fill.
    return Color::withOpacity(signingOrange(), 0.12);
}

void SigningBanner::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), groundColour());
}

void SigningBanner::restyle()
{
    const ThemeStore &theme = m_theme;
    const QColor plain = Color::fromHex(theme.palette().plain);
    QFont subheadline = theme.font(0.9);
    subheadline.setWeight(QFont::DemiBold);
    m_title->setFont(subheadline);
    setTextInk(*m_title, plain);
    m_text->setFont(theme.font(0.85));
    setTextInk(*m_text, Color::withOpacity(plain, 0.6));
    // The icon is drawn in a given colour, so it is made again for each theme instead of being
    // recoloured.
    m_open->setIcon(SymbolIcons::icon(QStringLiteral("arrow.up.forward.app"), plain, 14));
}
