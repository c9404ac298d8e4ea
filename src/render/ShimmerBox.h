#pragma once

#include <QString>
#include <QWidget>

class QVariantAnimation;
class ThemeStore;

// A placeholder card for an image that is still being made: a rounded box in
// the theme's surface colour with a photo symbol and a caption, across which
// a soft accent band sweeps left to right every 1.2 s.
class ShimmerBox : public QWidget
{
    Q_OBJECT

public:
    static constexpr int BoxHeight = 220;
    static constexpr int SweepMs = 1200;

    ShimmerBox(const QString &label, ThemeStore &theme, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    // 0 to 1 through one sweep.
    double phase() const { return m_phase; }
    void setPhase(double phase);
    // The band's left edge for the current phase and width: -W at 0, +W at 1.
    double bandOffset() const;
    bool animating() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_label;
    ThemeStore &m_theme;
    double m_phase = 0;
    QVariantAnimation *m_sweep;
};
