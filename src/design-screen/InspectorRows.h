#pragma once

#include "design-screen/Binding.h"
#include "theme/Palette.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class InspectorBindings;
class QWidget;
class ThemeStore;

// One entry of a picker: the text it shows and the word it stores.
struct PickerOption
{
    QString text;
    QString value;
};

// The inspector's standard rows, each bound to one prop of the node. A row
// keeps no value of its own: it reads its binding when built and again
// whenever the node's props change, and writes only when the user changes
// it. A field that has the keyboard focus is never rewritten from the node,
// so the cursor stays put while the user types.
class InspectorRows
{
public:
    // The rows take the theme's palette as it is now; sheets they open follow `theme`.
    InspectorRows(const InspectorBindings &bindings, ThemeStore &theme);

    const InspectorBindings &bindings() const { return m_bindings; }
    ThemeStore &theme() const { return m_theme; }
    const Palette &palette() const { return m_palette; }

    // Caption above a single-line field; the field's accessible name is the caption.
    QWidget *textFieldRow(const QString &caption, const Binding<QString> &binding) const;
    // Caption and the whole value ("%lld") above a slider in steps of 1.
    // A stored value outside the range stays until the slider moves.
    QWidget *sliderRow(const QString &caption, const Binding<double> &binding, int lower, int upper) const;
    // Caption, a clear button while the key holds text (removes the key),
    // and a colour well writing "#RRGGBB".
    QWidget *colorRow(const QString &caption, const QString &key) const;
    // Caption above a pop-up menu; a stored word outside the options shows
    // no selection and stays stored. `tint` colours the menu's text.
    QWidget *menuPicker(const QString &caption, const QList<PickerOption> &options, const Binding<QString> &binding,
                        std::optional<QColor> tint = std::nullopt) const;
    // Caption (none when empty) above exclusive segments; a stored word
    // outside the options selects no segment.
    QWidget *segmentedPicker(const QString &caption, const QList<PickerOption> &options,
                             const Binding<QString> &binding) const;
    // A caption line in the caption font and the secondary colour.
    QWidget *caption(const QString &text, QWidget *parent = nullptr) const;

    // Each word shown as itself and stored as itself, in list order.
    static QList<PickerOption> pickerOptions(const QStringList &words);

    QColor plain() const;
    QColor accent() const;
    QColor secondary() const;

private:
    // Calls `refresh` whenever the node's props change, while `row` lives.
    template <typename Refresh>
    void followNode(QWidget *row, Refresh refresh) const;

    const InspectorBindings &m_bindings;
    ThemeStore &m_theme;
    Palette m_palette;
};
