#pragma once

#include "design-screen/IconCatalogue.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SheetChrome;
class IconTile;
class ThemeStore;

// The sheet in which the user picks a symbol for an image or icon element:
// the catalogue's groups as grids of tiles under a search field that narrows
// them as the user types. A tile stores its name and closes the sheet; Done
// and the close circle close it without storing anything.
class IconPickerSheet : public QDialog
{
    Q_OBJECT

public:
    using PickAction = std::function<void(const QString &)>;

    static constexpr auto TitleText = "Choose an icon";
    static constexpr auto DoneText = "Done";
    static constexpr auto SearchPlaceholder = "Search icons (e.g. lock, cart, star)";
    static constexpr int MinimumSide = 480;

    IconPickerSheet(const QString &current, PickAction onPick, ThemeStore &theme, QWidget *parent = nullptr);

    // Makes a window-modal sheet over `parent`, shows it and deletes it when closed.
    static IconPickerSheet *present(QWidget *parent, ThemeStore &theme, const QString &current, PickAction onPick);

    QString current() const { return m_current; }
    QString query() const;
    void setQuery(const QString &query);
    QList<IconCategory> filtered() const { return IconCatalogue::filtered(query()); }

    // Stores `symbol`, then closes.
    void pick(const QString &symbol);
    // Closes without storing.
    void closeSheet();

    QList<IconTile *> tiles() const;
    // The no-match line; none while something matches.
    QLabel *noMatchLabel() const;
    QPushButton *doneButton() const { return m_done; }
    QLineEdit *searchField() const { return m_search; }
    SheetChrome *chrome() const { return m_chrome; }

private:
    // Captions and the no-match line: the theme's plain colour at 60 %.
    QColor secondaryText() const;
    QString secondaryTextStyle() const;
    QWidget *searchRow();
    void showCategories();
    QWidget *categorySection(const IconCategory &category);

    ThemeStore &m_theme;
    QString m_current;
    PickAction m_onPick;
    SheetChrome *m_chrome = nullptr;
    QPushButton *m_done = nullptr;
    QLineEdit *m_search = nullptr;
    QScrollArea *m_scroll = nullptr;
};
