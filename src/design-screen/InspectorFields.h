#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class InspectorRows;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// The small pieces the inspector's own sections share: the section column,
// the rounded field, headings, help lines and a switch row, in the theme's
// colours.
class InspectorFields
{
public:
    // A section's widget and the column its rows go in: 12 apart, no margins.
    struct Section
    {
        QWidget *widget;
        QVBoxLayout *column;
    };
    static Section section(const QString &objectName);
    // A plain single-line field on the theme's plain colour at 8 %.
    static QLineEdit *field(const InspectorRows &rows, int padding, int corner, const QFont &font,
                            QWidget *parent = nullptr);
    // Caption (caption font, secondary colour) above `field`, 4 apart.
    static QWidget *captioned(const InspectorRows &rows, const QString &caption, QWidget *field);
    // A section heading: caption2, bold, secondary colour.
    static QLabel *heading(const InspectorRows &rows, const QString &text, int paddingAbove = 0);
    // A help line: caption2, gray at 70 %.
    static QLabel *help(const QString &text);
    // A switch with its title, bound to a Boolean prop.
    static QWidget *toggleRow(const InspectorRows &rows, const QString &title, const QString &key);

    static QString css(const QColor &colour);
};
