#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// A window-modal alert that asks for one line of text: a bold title, a
// message, the field, then Cancel and the accepting button. Either button
// closes it; it deletes itself when closed.
class TextPrompt : public QDialog
{
    Q_OBJECT

public:
    TextPrompt(const QString &title, const QString &message, const QString &placeholder, const QString &acceptText,
               QWidget *parent);

    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QLineEdit *field() const { return m_field; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QLabel *m_title;
    QLabel *m_message;
    QLineEdit *m_field;
    QPushButton *m_accept;
    QPushButton *m_cancel;
};
