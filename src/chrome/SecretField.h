#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A key field: masked text with an eye button that shows it as plain text
// and back. Monospaced, without completion or input-method prediction.
class SecretField : public QWidget
{
    Q_OBJECT

public:
    explicit SecretField(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *eyeButton() const { return m_eye; }
    bool isRevealed() const { return m_revealed; }
    void setRevealed(bool revealed);
    // The eye is drawn in this colour (the secondary text colour).
    void setEyeColor(const QColor &color);

signals:
    void revealedChanged(bool revealed);

private:
    void updateEye();

    QLineEdit *m_edit;
    QToolButton *m_eye;
    QColor m_eyeColor;
    bool m_revealed = false;
};
