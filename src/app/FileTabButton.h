#pragma once

#include <QUrl>
#include <QUuid>
#include <QWidget>

class QLabel;
class QToolButton;

// One tab of the file strip: the file's symbol, its name on one line, the
// part of its folder that tells it from another tab of that name (when one
// is open) and a close glyph, on the accent at 18 % while active; the full
// path is its tooltip. A press selects it.
class FileTabButton : public QWidget
{
    Q_OBJECT

public:
    FileTabButton(const QUuid &id, const QUrl &url, QWidget *parent = nullptr);

    QUuid id() const { return m_id; }
    QString title() const;
    // Empty, and not shown, while no other tab has this file's name.
    void setFolderHint(const QString &folder);
    QString folderHint() const { return m_folderHint; }
    QLabel *folderLabel() const { return m_folder; }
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
    QLabel *m_folder;
    QString m_folderHint;
    QToolButton *m_close;
};
