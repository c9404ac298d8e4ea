#pragma once

#include <QToolButton>

class ThemeStore;

// The borderless button of the simulator menu. Its label is the chosen
// simulator's name in semibold, then a second text (two blanks and the
// runtime) in the plain colour at 60 %; it is as wide as that label.
class SimulatorMenuButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int HorizontalPadding = 6;
    static constexpr int VerticalPadding = 3;

    explicit SimulatorMenuButton(ThemeStore &theme, QWidget *parent = nullptr);

    void setLabel(const QString &name, const QString &detail);
    QString name() const { return m_name; }
    QString detail() const { return m_detail; }
    // The colour the second text is drawn in.
    QColor detailColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont nameFont() const;

    ThemeStore &m_theme;
    QString m_name;
    QString m_detail;
};
