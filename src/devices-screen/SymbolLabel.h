#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

// One of the app's symbols drawn in a colour at a fixed size.
class SymbolLabel : public QLabel
{
    Q_OBJECT

public:
    explicit SymbolLabel(int size, QWidget *parent = nullptr);

    void setSymbol(const QString &name, const QColor &colour);
    QString symbol() const { return m_symbol; }
    QColor colour() const { return m_colour; }

private:
    int m_size;
    QString m_symbol;
    QColor m_colour;
};
