#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

// One prompt file on its list page: the name, then the description (or
// "(no description)") on at most two lines, and a trailing Delete button.
// A click, Return or Space opens it; Delete, the button and the context
// menu's Delete remove it at once.
class PromptFileRow : public QFrame
{
    Q_OBJECT

public:
    static constexpr auto NoDescription = "(no description)";

    PromptFileRow(const QString &name, const QString &description, QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    QLabel *descriptionLabel() const { return m_description; }
    QToolButton *deleteButton() const { return m_delete; }

signals:
    void openRequested();
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QLabel *m_name;
    QLabel *m_description;
    QToolButton *m_delete;
};
