#pragma once

#include <QColor>
#include <QFrame>

class QHBoxLayout;
class QPushButton;

// A notice across the panel: a warning symbol in its colour beside a bold
// title and a small text, on the same colour faintly, with a row of buttons
// below.
class NoticeBanner : public QFrame
{
    Q_OBJECT

public:
    NoticeBanner(const QColor &color, const QString &title, const QString &text, QWidget *parent = nullptr);

    // A caption-sized button; `prominent` fills it with the banner's colour.
    QPushButton *addButton(const QString &text, const QString &symbol, bool prominent);

private:
    QColor m_color;
    QHBoxLayout *m_buttons;
};
