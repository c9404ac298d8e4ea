#pragma once

#include <QAbstractButton>
#include <QString>

// One symbol of the icon picker: the symbol alone on a rounded square,
// the system highlight with a white symbol when it is the current one.
class IconTile : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int Side = 44;
    static constexpr int SymbolPoints = 20;
    static constexpr int Corner = 8;

    IconTile(const QString &symbol, bool selected, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isSelected() const { return m_selected; }
    QColor backgroundColour() const;
    QColor symbolColour() const;

    QSize sizeHint() const override { return {Side, Side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_selected;
};
