/*
 * Builds the fonts, colours and small widgets that sheets share, so that they look alike. The
 * fonts other than the monospaced one are derived from the application font through one scaling
 * helper. The widget makers hand their result to the given parent, and the caller only keeps
 * pointers to it.
 */
#include "projects-screen/SheetText.h"

#include "chrome/SettingsFormSection.h"
#include "chrome/SymbolIcons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace SheetText {

namespace {

// Reads the application font on each call, so sizes follow it: at 10 points, title2() gives 16 and
// caption() 8.5. Widgets that already hold a font keep it.
QFont scaled(double scale, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont headline()
{
    return scaled(1.0, QFont::DemiBold);
}

QFont title2(bool bold)
{
    return scaled(1.6, bold ? QFont::Bold : QFont::Normal);
}

QFont subheadline()
{
    return scaled(0.95, QFont::Medium);
}

QFont caption()
{
    return scaled(0.85);
}

QFont caption2()
{
    return scaled(0.78);
}

QFont monospacedCallout()
{
    return SettingsFormSection::monospacedFont(0.95);
}

QColor orange()
{
    return {0xff, 0x95, 0x00};
}

QColor green()
{
    return {0x34, 0xc7, 0x59};
}

QColor red()
{
    return {0xff, 0x3b, 0x30};
}

QLabel *label(const QString &text, const QFont &font, QWidget *parent, bool secondary)
{
    auto *label = new QLabel(text, parent);
    // QLabel would otherwise guess the format and render text that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // A palette role, not a fixed colour, lets the label follow a palette change.
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel *symbol(const QString &name, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(size, size);
    // The parent's pixel ratio is passed along for high-density screens; without a parent it
    // counts as 1.0.
    label->setPixmap(SymbolIcons::pixmap(name, colour, size, parent ? parent->devicePixelRatioF() : 1.0));
    return label;
}

QLineEdit *field(const QString &title, const char *objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setAccessibleName(title);
    edit->setPlaceholderText(title);
    return edit;
}

ButtonRow cancelCreateRow(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 16, 16, 16);
    // The stretch takes the spare width and pushes both buttons to the trailing edge.
    row->addStretch(1);
    auto *cancel = new QPushButton(QObject::tr("Cancel"), bar);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // In a dialog, a focused auto-default button takes over the Enter key. Turning that off here
    // keeps Enter from cancelling by way of focus.
    cancel->setAutoDefault(false);
    auto *create = new QPushButton(QObject::tr("Create"), bar);
    create->setObjectName(QStringLiteral("createButton"));
    create->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(create);
    return {bar, cancel, create};
}

} // namespace SheetText
