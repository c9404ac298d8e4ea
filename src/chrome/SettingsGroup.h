#pragma once

#include <QFrame>

class QVBoxLayout;

// The rounded box that holds one section's rows, on the palette's Base
// colour (the theme surface) with a hairline in Mid (the theme border)
// around it and between rows. A plain group draws nothing: its rows stand
// on the page background.
class SettingsGroup : public QFrame
{
    Q_OBJECT

public:
    explicit SettingsGroup(bool plain = false, QWidget *parent = nullptr);

    // Takes ownership; rows are stacked in the order added.
    void addRow(QWidget *row);
    QList<QWidget *> rows() const;
    // The rows of one type, in order.
    template<typename Row>
    QList<Row *> rowsOf() const
    {
        QList<Row *> typed;
        for (QWidget *row : rows()) {
            if (auto *one = qobject_cast<Row *>(row))
                typed.append(one);
        }
        return typed;
    }

    static constexpr int CornerRadius = 10;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_rows;
    bool m_plain;
};
