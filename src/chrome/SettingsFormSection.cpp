/*
 * Stacks a header label, a framed card and a footer label, and supplies text styling helpers that
 * other widgets use as well. The header and footer stay hidden while their text is empty, so they
 * take no room in the layout. Most colours are given as palette roles, which lets them follow a
 * palette change; setTextColor() is the exception and fixes a colour.
 */
#include "chrome/SettingsFormSection.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

SettingsFormSection::SettingsFormSection(const QString &header, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    m_header = secondaryLabel(QString(), 0.85, this);
    outer->addWidget(m_header);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("settingsFormCard"));
    card->setFrameShape(QFrame::StyledPanel);
    card->setAutoFillBackground(true);
    card->setBackgroundRole(QPalette::Base);
    m_rows = new QVBoxLayout(card);
    m_rows->setContentsMargins(14, 10, 14, 10);
    m_rows->setSpacing(10);
    outer->addWidget(card);

    m_footer = secondaryLabel(QString(), 0.85, this);
    m_footer->hide();
    outer->addWidget(m_footer);
    // Goes through the setter so that the capitals and the hiding of an empty header are decided
    // in one place. The label has to exist by now.
    setHeader(header);
}

void SettingsFormSection::setHeader(const QString &header)
{
    // The text is kept as given because the label shows it in capitals, which cannot be undone:
    // "Host Key" is shown as "HOST KEY", while header() still returns "Host Key".
    m_headerText = header;
    m_header->setText(header.toUpper());
    m_header->setVisible(!header.isEmpty());
}

void SettingsFormSection::setFooter(const QString &footer)
{
    m_footer->setText(footer);
    m_footer->setVisible(!footer.isEmpty());
}

QString SettingsFormSection::footer() const
{
    return m_footer->text();
}

QLabel *SettingsFormSection::secondaryLabel(const QString &text, double scale, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    // A role instead of a colour, so the label picks up the new shade when its palette changes.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel *SettingsFormSection::noteLabel(const QString &text, QWidget *parent)
{
    return secondaryLabel(text, 0.8, parent);
}

// The colour goes into the widget's own palette, so a later change of the parent's palette does
// not replace it. Callers that want a theme colour have to call this again when the theme changes.
void SettingsFormSection::setTextColor(QWidget *widget, const QColor &colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    widget->setPalette(p);
    widget->setForegroundRole(QPalette::WindowText);
}

QFont SettingsFormSection::monospacedFont(double scale)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont base = QApplication::font();
    // The point size is -1 when the application font is set in pixels. The fixed font then keeps
    // its own size and the scale has no effect.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * scale);
    return font;
}
