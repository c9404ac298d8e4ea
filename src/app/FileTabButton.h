#pragma once

#include <QUrl>
#include <QUuid>
#include <QWidget>

class QLabel;
class QToolButton;

// One tab of the file strip: the file's symbol, its name on one line and a
// close glyph, on the accent at 18 % while active. A press selects it.
class FileTabButton : public QWidget
{
    Q_OBJECT

public:
    FileTabButton(const QUuid &id, const QUrl &url, QWidget *parent = nullptr);

    QUuid id() const { return m_id; }
    QString title() const;
    bool isActive() const { return m_active; }
    QToolButton *closeButton() const { return m_close; }

    // Colours as hex texts of the palette.
    void setLook(bool active, const QString &plain, const QString &accent);

signals:
    void selected(const QUuid &id);
    void closeRequested(const QUuid &id);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QUuid m_id;
    QString m_iconName;
    bool m_active = false;
    QColor m_fill;
    QLabel *m_symbol;
    QLabel *m_name;
    QToolButton *m_close;
};
