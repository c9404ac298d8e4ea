#pragma once

#include <QWidget>

class QLabel;
class ThemeStore;

// Stands in for a file view that is not part of the program yet: the view's
// name and the file's, centred on the theme's background.
class FileViewPlaceholder : public QWidget
{
    Q_OBJECT

public:
    FileViewPlaceholder(ThemeStore &theme, const QString &viewName, const QString &path, QWidget *parent = nullptr);

    QString viewName() const { return m_viewName; }

private:
    void applyTheme();

    ThemeStore &m_theme;
    QString m_viewName;
    QLabel *m_title;
    QLabel *m_file;
};
