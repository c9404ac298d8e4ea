#pragma once

#include <QWidget>

class BusySpinner;
class QLabel;
class QPushButton;
class ThemeStore;
struct Simulator;

// What the device skin shows while there is no screen picture: a shut-down
// simulator with its Boot button, the wait for the first picture, or the
// lack of any simulator. Drawn in the text colour the skin gives it, the
// secondary parts at 60 %.
class SimulatorPlaceholder : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SymbolSize = 40;

    explicit SimulatorPlaceholder(ThemeStore &theme, QWidget *parent = nullptr);

    void showShutDown(const Simulator &simulator);
    void showWaiting();
    // `caption` says how to get a simulator.
    void showNoSimulator(const QString &caption);

    // The symbol shown now; empty while waiting.
    QString symbol() const { return m_symbol; }
    QLabel *title() const { return m_title; }
    QLabel *caption() const { return m_caption; }
    QPushButton *bootButton() const { return m_boot; }
    QWidget *spinner() const;

signals:
    void bootRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void present(const QString &symbol, const QString &title, const QString &caption, bool waiting, bool bootable);
    void restyle();

    ThemeStore &m_theme;
    QString m_symbol;
    QLabel *m_symbolLabel;
    BusySpinner *m_spinner;
    QLabel *m_title;
    QLabel *m_caption;
    QPushButton *m_boot;
};
