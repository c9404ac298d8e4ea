#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QGridLayout;
class QPushButton;

// A grid of small capsule buttons, as many columns of at least 150 points as
// the width allows; tapping one hands its text to `onTap`.
class FlowChips : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MinColumnWidth = 150;
    static constexpr int Spacing = 8;

    FlowChips(QStringList items, std::function<void(const QString &)> onTap, QWidget *parent = nullptr);

    QList<QPushButton *> chips() const { return m_chips; }
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QStringList m_items;
    QList<QPushButton *> m_chips;
    QGridLayout *m_grid;
    int m_columns = 0;
};
