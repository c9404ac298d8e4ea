#pragma once

#include "render/MarkdownStyle.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QToolButton;
class ThemeStore;

// The formatting toolbar shown with a markdown cell in editing: one row of
// symbol buttons and menus in three groups (inline styles; headings, lists,
// quote and link; font, size, colour and alignment), on the palette's
// surface, scrolling sideways when narrow. Each choice calls `apply` once
// with its style.
class MarkdownToolbar : public QWidget
{
    Q_OBJECT

public:
    using Apply = std::function<void(const MarkdownStyle &)>;

    static constexpr int SymbolSize = 15;

    MarkdownToolbar(ThemeStore &theme, Apply apply, QWidget *parent = nullptr);

    // The controls from left to right; each one's tool tip is its name
    // ("Bold", "Heading", ...) and menus hang on the menu buttons.
    QList<QToolButton *> controls() const { return m_controls; }
    QToolButton *control(const QString &name) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct MenuItem
    {
        QString title;
        MarkdownStyle style;
        QString symbol;
    };
    struct Control
    {
        QString name;
        QString symbol;
        QList<MenuItem> items; // none: a button
        std::optional<MarkdownStyle> style;
    };

    static QList<QList<Control>> groups();
    QToolButton *makeControl(const Control &control, QWidget *parent);
    void restyle();

    ThemeStore &m_theme;
    Apply m_apply;
    QScrollArea *m_scroll;
    QList<QToolButton *> m_controls;
    QList<QWidget *> m_dividers;
};
