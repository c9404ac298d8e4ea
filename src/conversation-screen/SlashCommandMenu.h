#pragma once

#include "extensions/SlashSpec.h"

#include <QList>
#include <QScrollArea>

class LaterPass;
class QAbstractButton;
class QVBoxLayout;
class ThemeStore;

// The popup that offers the slash commands matching what is typed: one
// tappable row per command (symbol, "/name", summary), a divider between
// rows, at most six rows tall before it scrolls. It follows the theme, and
// fades in passes of `later`, the window's queue of put-off work.
class SlashCommandMenu : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 34;
    static constexpr int MaxHeight = 210;

    SlashCommandMenu(ThemeStore &theme, LaterPass &later, QWidget *parent = nullptr);

    static constexpr int FadeMilliseconds = 150;

    void setMatches(const QList<SlashSpec> &matches);
    // Fades the menu in or out; hidden at once when it goes (a picture of
    // it fades).
    void present(bool shown);
    QList<SlashSpec> matches() const { return m_matches; }
    // The rows in order, and the dividers between them.
    QList<QAbstractButton *> rows() const;
    int dividerCount() const;

signals:
    void selected(const SlashSpec &spec);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *makeRow(const SlashSpec &spec);

    ThemeStore &m_theme;
    LaterPass &m_later;
    QList<SlashSpec> m_matches;
    bool m_shown = false;
    QWidget *m_content;
    QVBoxLayout *m_stack;
};
