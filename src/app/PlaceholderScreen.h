#pragma once

#include <QWidget>

// Stands in for a screen that is not built yet: its name, centred.
class PlaceholderScreen : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderScreen(const QString &name, QWidget *parent = nullptr);
};
