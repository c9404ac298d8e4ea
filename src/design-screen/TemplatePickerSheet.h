#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class QAbstractButton;
class QGridLayout;
class QLineEdit;
class QScrollArea;
class SheetChrome;
class ThemeStore;
struct ScreenTemplate;

// The sheet in which a new Design screen is named and started: Blank first,
// then every template of the catalogue in its order, in a grid of columns
// at least 150 points wide, 12 apart. Picking calls `onCreate` once with
// the name as typed (none for Blank) and closes the sheet; Cancel and the
// close control only close it.
class TemplatePickerSheet : public QDialog
{
    Q_OBJECT

public:
    using CreateAction = std::function<void(const ScreenTemplate *screenTemplate, const QString &name)>;

    static constexpr int MinimumWidth = 520;
    static constexpr int MinimumHeight = 460;
    static constexpr int ColumnMinimum = 150;
    static constexpr int Spacing = 12;
    static constexpr auto Title = "New screen";
    static constexpr auto NamePlaceholder = "Screen name (optional — defaults to the template)";
    static constexpr auto BlankName = "Blank";
    static constexpr auto BlankBlurb = "Start from an empty canvas.";
    static constexpr auto BlankIcon = "square.dashed";

    TemplatePickerSheet(CreateAction onCreate, ThemeStore &theme, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    // Blank, then one per template, in order.
    const QList<QAbstractButton *> &cells() const { return m_cells; }
    int columnCount() const { return m_columns; }
    SheetChrome *chrome() const { return m_chrome; }
    QAbstractButton *cancelButton() const { return m_cancel; }

    // How many columns of at least ColumnMinimum, Spacing apart, fit.
    static int columnsFor(int width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *makeCell(const QString &icon, const QString &name, const QString &blurb);
    void layOutCells();
    void pick(const ScreenTemplate *screenTemplate);

    CreateAction m_onCreate;
    ThemeStore &m_theme;
    SheetChrome *m_chrome = nullptr;
    QLineEdit *m_name = nullptr;
    QAbstractButton *m_cancel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QList<QAbstractButton *> m_cells;
    int m_columns = 0;
};
