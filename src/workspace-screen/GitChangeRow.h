#pragma once

#include "workspace/GitChange.h"

#include <QWidget>

class QPushButton;
class QToolButton;
class QLabel;

// One entry of a change section: the name (with its folder) that opens the
// diff, the row's actions and the coloured status letter. The row only
// reports what was pressed; the panel calls the model.
class GitChangeRow : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { staged, unstaged };

    GitChangeRow(const GitChange &change, Kind kind, QWidget *parent = nullptr);

    const GitChange &change() const { return m_change; }
    QPushButton *nameButton() const { return m_name; }
    QLabel *statusLabel() const { return m_status; }
    // "unstage", "discard" or "stage"; none for actions the row does not have.
    QToolButton *actionButton(const QString &action) const;

signals:
    void nameClicked(const GitChange &change);
    void stageClicked(const GitChange &change);
    void unstageClicked(const GitChange &change);
    void discardClicked(const GitChange &change);

protected:
    void changeEvent(QEvent *event) override;

private:
    QToolButton *addAction(const QString &symbol, const QString &tooltip, const QString &action, bool destructive);
    void applyColours();

    GitChange m_change;
    QPushButton *m_name;
    QLabel *m_fileName;
    QLabel *m_folder = nullptr;
    QLabel *m_status;
    QList<QToolButton *> m_actions;
};
