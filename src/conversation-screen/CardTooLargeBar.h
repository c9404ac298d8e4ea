#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class ThemeStore;

// Under a card whose page was too large to draw whole: says so, shows the
// whole text in a native view on demand, and saves the whole page as a file
// the user can open elsewhere.
class CardTooLargeBar : public QWidget
{
    Q_OBJECT

public:
    CardTooLargeBar(const QString &plainText, const QString &html, ThemeStore &theme, QWidget *parent = nullptr);

    static QString noticeText(qsizetype pageBytes);

    QLabel *notice() const { return m_notice; }
    QPushButton *showAllButton() const { return m_showAll; }
    QPushButton *saveButton() const { return m_save; }
    // The sheet "Show all as text" opened, while it is open.
    class CardTextSheet *textSheet() const;

    // Writes the whole page; false when it could not.
    bool saveTo(const QString &path) const;

private:
    void showAll();
    void save();
    void restyle();

    ThemeStore &m_theme;
    QString m_plainText;
    QString m_html;
    QLabel *m_notice;
    QPushButton *m_showAll;
    QPushButton *m_save;
};
