#pragma once

#include <QWidget>

class QLabel;
class SymbolLabel;
class ThemeStore;

// The iPhone page's empty state: a crossed-out phone, "No iOS devices" and
// how to connect one, centred in all the room it is given.
class NoDevicesPanel : public QWidget
{
    Q_OBJECT

public:
    explicit NoDevicesPanel(ThemeStore &theme, QWidget *parent = nullptr);

    void setDescription(const QString &text);

    SymbolLabel *symbol() const { return m_symbol; }
    QLabel *title() const { return m_title; }
    QLabel *description() const { return m_description; }

private:
    void restyle();

    ThemeStore &m_theme;
    SymbolLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_description;
};
