#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class SymbolLabel;
class ThemeStore;

// Shown after a build failed for lack of a provisioning profile: what to do
// once in Xcode, and a button that opens the project there. On a light
// orange ground; the texts follow the theme.
class SigningBanner : public QWidget
{
    Q_OBJECT

public:
    explicit SigningBanner(ThemeStore &theme, QWidget *parent = nullptr);

    // Orange at 12 %.
    static QColor groundColour();

    SymbolLabel *symbol() const { return m_symbol; }
    QLabel *title() const { return m_title; }
    QLabel *text() const { return m_text; }
    QPushButton *openButton() const { return m_open; }

signals:
    void openRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    ThemeStore &m_theme;
    SymbolLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_text;
    QPushButton *m_open;
};
