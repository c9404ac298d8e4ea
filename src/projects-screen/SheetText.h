#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The text styles and fixed hues of the new-project sheets and the assets
// page, named after the system's text styles.
namespace SheetText {

QFont headline();
QFont title2(bool bold = false);
QFont subheadline();
QFont caption();
QFont caption2();
QFont monospacedCallout();

QColor orange();
QColor green();
QColor red();

// A plain-text label in a given font; secondary labels take the palette's
// placeholder colour.
QLabel *label(const QString &text, const QFont &font, QWidget *parent, bool secondary = false);
// An icon of the app's symbol set as a fixed-size label.
QLabel *symbol(const QString &name, const QColor &colour, int size, QWidget *parent);

// A one-line field whose title is its placeholder and accessible name.
QLineEdit *field(const QString &title, const char *objectName, QWidget *parent);

// The bottom row of a sheet: a trailing "Cancel" and a default "Create",
// 16 points of padding.
struct ButtonRow
{
    QWidget *bar;
    QPushButton *cancel;
    QPushButton *create;
};
ButtonRow cancelCreateRow(QWidget *parent);

} // namespace SheetText
