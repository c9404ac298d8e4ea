/*
 * Implements a clickable row as a button whose content is made of child labels: a leading symbol
 * or picture, title and caption, a status, and a trailing chevron or checkmark. The button itself
 * paints only a wash for hover, press and focus. The setters store their state and call
 * paintSymbols(), which derives both pixmaps and their visibility from it. It also runs when the
 * palette or the checked state changes, because the pixmaps are drawn in fixed colours.
 */
#include "chrome/SettingsRow.h"

#include "chrome/SymbolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel *rowLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // The labels cover most of the button. With this attribute the mouse passes through them and
    // the button gets the press and release itself.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setForegroundRole(QPalette::Text);
    return label;
}

} // namespace

SettingsRow::SettingsRow(const QString &symbol, const QString &title, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbolName(symbol)
{
    setObjectName(QStringLiteral("settingsRow"));
    // Nothing draws this text, since paintEvent() leaves it out and m_title shows the title. It
    // gives the base button its text, which accessibility tools read as its name.
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    m_symbol = rowLabel(this);
    // The box is 4 pixels larger than the symbol each way, so a symbol of 18 sits centred in 22.
    m_symbol->setFixedSize(m_symbolSize + 4, m_symbolSize + 4);
    m_symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = rowLabel(this);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_title->setText(title);
    texts->addWidget(m_title);
    m_caption = rowLabel(this);
    m_caption->setObjectName(QStringLiteral("rowCaption"));
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_caption->setFont(small);
    m_caption->hide();
    texts->addWidget(m_caption);
    // The texts take all spare width, which pushes the status and the chevron to the right edge.
    row->addLayout(texts, 1);

    m_status = rowLabel(this);
    m_status->setObjectName(QStringLiteral("rowStatus"));
    m_status->setForegroundRole(QPalette::PlaceholderText);
    m_status->setFont(small);
    m_status->hide();
    row->addWidget(m_status, 0, Qt::AlignVCenter);

    m_chevron = rowLabel(this);
    m_chevron->setFixedSize(12, 12);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // Only now do both labels it draws into exist.
    paintSymbols();
    // Checking the row shows or hides the checkmark, which is a label and not part of the button's
    // own painting.
    connect(this, &QAbstractButton::toggled, this, [this] { paintSymbols(); });
}

QString SettingsRow::title() const
{
    return m_title->text();
}

QString SettingsRow::status() const
{
    return m_status->text();
}

void SettingsRow::setStatus(const QString &status)
{
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

void SettingsRow::setStatusRole(QPalette::ColorRole role)
{
    // Drops a colour that setStatusColor() may have fixed. Otherwise it would still apply when the
    // role is Text.
    m_status->setPalette(QPalette());
    m_status->setForegroundRole(role);
}

// Fixes the colour in the label's own palette, so it stays through theme changes until
// setStatusRole() or another call replaces it.
void SettingsRow::setStatusColor(const QColor &color)
{
    QPalette fixed;
    fixed.setColor(QPalette::Text, color);
    m_status->setForegroundRole(QPalette::Text);
    m_status->setPalette(fixed);
}

void SettingsRow::setStatusFont(const QFont &font)
{
    m_status->setFont(font);
}

void SettingsRow::setCaption(const QString &caption)
{
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
}

void SettingsRow::setSymbol(const QString &symbol, int size, std::optional<QColor> color)
{
    m_symbolName = symbol;
    // paintSymbols() prefers a picture to a symbol, so an old one has to go or the new symbol
    // would not appear. Without a colour the symbol is drawn in the Link colour of the palette.
    m_leadingPixmap = QPixmap();
    m_symbolSize = size;
    m_symbolColor = color;
    m_symbol->setFixedSize(size + 4, size + 4);
    paintSymbols();
}

void SettingsRow::setAccessory(Accessory accessory)
{
    m_accessory = accessory;
    if (accessory == Accessory::checkmark) {
        // Without this isChecked() would stay false and the mark would never show. The box grows
        // from 12 to 16 to fit the larger mark.
        setCheckable(true);
        m_chevron->setFixedSize(16, 16);
    }
    paintSymbols();
}

void SettingsRow::setLeadingPixmap(const QPixmap &pixmap)
{
    m_symbolName.clear();
    m_leadingPixmap = pixmap;
    // Sized in layout units, not in pixels: a picture of 64 pixels with a ratio of 2 takes up 32.
    m_symbol->setFixedSize(pixmap.deviceIndependentSize().toSize());
    paintSymbols();
}

bool SettingsRow::showsCheckmark() const
{
    return m_accessory == Accessory::checkmark && isChecked();
}

QSize SettingsRow::sizeHint() const
{
    // The vertical policy is Fixed, so this hint sets the row's height, and a row with a caption
    // becomes taller. It needs the layout installed by the constructor.
    return layout()->sizeHint();
}

void SettingsRow::paintSymbols()
{
    const qreal ratio = devicePixelRatioF();
    const QColor symbolColor = m_symbolColor.value_or(palette().color(QPalette::Link));
    if (!m_leadingPixmap.isNull())
        m_symbol->setPixmap(m_leadingPixmap);
    else if (!m_symbolName.isEmpty())
        m_symbol->setPixmap(SymbolIcons::pixmap(m_symbolName, symbolColor, m_symbolSize, ratio));
    // With neither picture nor symbol the label is hidden and its room goes to the texts. That
    // also covers up a pixmap left from before.
    m_symbol->setVisible(!m_leadingPixmap.isNull() || !m_symbolName.isEmpty());
    switch (m_accessory) {
    case Accessory::chevron:
        m_chevron->setPixmap(SymbolIcons::pixmap(QStringLiteral("chevron.right"),
                                                 palette().color(QPalette::PlaceholderText), 12, ratio));
        m_chevron->show();
        break;
    case Accessory::checkmark:
        m_chevron->setPixmap(
            SymbolIcons::pixmap(QStringLiteral("checkmark"), palette().color(QPalette::Link), 16, ratio));
        // An unchecked row hides the label altogether, so the status moves to the right edge.
        m_chevron->setVisible(isChecked());
        break;
    case Accessory::none:
        m_chevron->hide();
        break;
    }
}

void SettingsRow::paintEvent(QPaintEvent *)
{
    // At rest nothing is painted, so whatever lies behind the row shows through.
    if (!m_hovered && !isDown() && !hasFocus())
        return;
    QPainter painter(this);
    QColor wash = palette().color(QPalette::Text);
    // One strength applies, not a sum: 12 % while pressed, else 6 % for hover, focus or both.
    // Tinting with the text colour makes the wash show on light and dark themes.
    wash.setAlphaF(isDown() ? 0.12 : 0.06);
    painter.fillRect(rect(), wash);
}

void SettingsRow::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbols();
}

void SettingsRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    // The flag takes effect in paintEvent(), so a repaint has to be asked for here and again when
    // the mouse leaves.
    update();
}

void SettingsRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}
