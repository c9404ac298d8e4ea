/*
 * Stacks a symbol, a title and a description in one column and colours them from the theme. The
 * constructor builds the widgets once and calls restyle() for their first look; each appearance
 * change calls it again. The description stays empty until setDescription() fills it.
 */
#include "devices-screen/NoDevicesPanel.h"

#include "devices-screen/SymbolLabel.h"
#include "devices-screen/TextInk.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QLabel>
#include <QVBoxLayout>

NoDevicesPanel::NoDevicesPanel(ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_symbol(new SymbolLabel(40, this))
    , m_title(new QLabel(tr("No iOS devices"), this))
    , m_description(new QLabel(this))
{
    setObjectName(QStringLiteral("noDevicesPanel"));
    for (QLabel *label : {m_title, m_description}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        // Text that looks like markup is shown literally instead of being rendered as rich text.
        label->setTextFormat(Qt::PlainText);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    // This stretch and its equal below the texts share the spare height, which keeps the column
    // centred vertically.
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addStretch(1);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &NoDevicesPanel::restyle);
    restyle();
}

void NoDevicesPanel::setDescription(const QString &text)
{
    m_description->setText(text);
}

void NoDevicesPanel::restyle()
{
    const ThemeStore &theme = m_theme;
    const QColor plain = Color::fromHex(theme.palette().plain);
    const QColor secondary = Color::withOpacity(plain, 0.6);
    // The colour is handed over together with the symbol, so a new theme needs the symbol set
    // again.
    m_symbol->setSymbol(QStringLiteral("iphone.slash"), secondary);
    QFont headline = theme.font(1.2);
    headline.setWeight(QFont::DemiBold);
    m_title->setFont(headline);
    setTextInk(*m_title, plain);
    m_description->setFont(theme.font(0.85));
    setTextInk(*m_description, secondary);
}
