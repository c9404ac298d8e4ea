/*
 * Paints a nearly opaque cover with a centred message and two buttons. setReason() fills in the
 * sentence and decides whether Continue Anyway is offered, while setThemePalette() colours the
 * labels and buttons and keeps the palette for paintEvent(). The buttons only emit signals, so
 * leaving or lifting the block is up to whoever connects to them.
 */
#include "render/BlockedPage.h"

#include "chrome/SymbolIcons.h"
#include "theme/Color.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QColor orange(0xff, 0x95, 0x00);

// Returns the text colour at 60 percent opacity with the alpha first, as Qt style sheets read
// eight-digit hex: white becomes "#99ffffff", 0x99 being 153 of 255.
QString secondaryColour(const Palette &palette)
{
    QColor colour = Color::fromHex(palette.plain);
    colour.setAlphaF(0.6f);
    return colour.name(QColor::HexArgb);
}
} // namespace

BlockedPage::BlockedPage(QWidget *parent)
    : QWidget(parent)
    , m_hand(new QLabel(this))
    , m_title(new QLabel(tr("Blocked"), this))
    , m_message(new QLabel(this))
    , m_continue(new QPushButton(tr("Continue Anyway"), this))
    , m_goBack(new QPushButton(tr("Go Back"), this))
{
    setObjectName(QStringLiteral("blockedPage"));
    // Drawn once at the pixel ratio the widget has now; its colour does not depend on the theme,
    // so setThemePalette() leaves it alone.
    m_hand->setPixmap(SymbolIcons::pixmap(QStringLiteral("hand.raised.fill"), orange, 36, devicePixelRatioF()));
    m_hand->setAlignment(Qt::AlignCenter);
    QFont headline = appFont(AppFont::systemSans, 13);
    headline.setBold(true);
    m_title->setFont(headline);
    m_title->setAlignment(Qt::AlignCenter);
    m_message->setObjectName(QStringLiteral("blockedMessage"));
    m_message->setFont(appFont(AppFont::systemSans, 12));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // Plain text keeps angle brackets in a reason's sentence from being read as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setContentsMargins(32, 0, 32, 0);
    m_continue->setObjectName(QStringLiteral("continueAnyway"));
    m_goBack->setObjectName(QStringLiteral("goBack"));
    // In a dialog, Enter then presses Go Back unless another push button has the focus.
    m_goBack->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(m_continue);
    buttons->addWidget(m_goBack);
    buttons->addStretch();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addStretch();
    column->addWidget(m_hand);
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addLayout(buttons);
    column->addStretch();

    connect(m_continue, &QPushButton::clicked, this, &BlockedPage::continueRequested);
    connect(m_goBack, &QPushButton::clicked, this, &BlockedPage::goBackRequested);
}

void BlockedPage::setReason(const BrowserBlockReason &reason)
{
    m_message->setText(reason.message());
    // Set on every call, so a reason that allows continuing brings the button back after one that
    // hid it. The stretches on both sides keep Go Back centred when it stands alone.
    m_continue->setVisible(reason.allowsContinue());
}

void BlockedPage::setThemePalette(const Palette &palette)
{
    m_palette = palette;
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(palette.plain));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryColour(palette)));
    const QString button = QStringLiteral("QPushButton { padding: 5px 12px; border-radius: 6px; %1 }");
    // The same orange as the hand: #ff9500 is 255,149,0. A new shade has to be changed in the
    // constant and in all three places here.
    m_continue->setStyleSheet(button.arg(
        QStringLiteral("color: #ff9500; background: rgba(255,149,0,0.15); border: 1px solid rgba(255,149,0,0.45);")));
    // Both colours go in through one arg() call, %1 the text and %2 the accent behind it; a dark
    // palette gets black text, a light one white.
    m_goBack->setStyleSheet(
        button.arg(QStringLiteral("color: %1; background: %2; border: none; font-weight: 600;")
                       .arg(palette.isDark ? QStringLiteral("#000000") : QStringLiteral("#ffffff"), palette.accent)));
    // The background comes from paintEvent(), not from a style sheet, so a new palette needs a
    // repaint.
    update();
}

void BlockedPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Black stands in while the palette has no background, as may be the case before the first
    // setThemePalette().
    QColor background
        = Color::fromHex(m_palette.background.isEmpty() ? QStringLiteral("#000000") : m_palette.background);
    background.setAlphaF(0.92f);
    painter.fillRect(rect(), background);
}
