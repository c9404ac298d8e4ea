#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ThemeStore;

// A window-modal alert that asks for one line of text: a bold title, a
// message, the field, then Cancel and the accepting button. Either button
// closes it; it deletes itself when closed.
class TextPrompt : public QDialog
{
    Q_OBJECT

public:
    TextPrompt(const QString &title, const QString &message, const QString &placeholder, const QString &acceptText,
               QWidget *parent);
    // The same as a themed sheet: the title in the top bar on the surface
    // colour, the rest on the background, both following `theme`; Return in
    // the field accepts.
    TextPrompt(const QString &title, const QString &message, const QString &placeholder, const QString &acceptText,
               ThemeStore &theme, QWidget *parent);

    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QLineEdit *field() const { return m_field; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    // The message, the field and the buttons, made in `body`, added to `layout`.
    void addBody(QWidget *body, QVBoxLayout *layout, const QString &message, const QString &placeholder,
                 const QString &acceptText);

    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_cancel = nullptr;
};
