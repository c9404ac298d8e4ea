#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class SourceControlModel;
class ThemeStore;

// The small form that starts a publish: the repository name (the project
// folder's name to begin with) and its visibility, private by default.
// Publishing closes the form; the panel shows the progress in its log.
class PublishToGitHubSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 380;

    PublishToGitHubSheet(SourceControlModel &model, ThemeStore &theme, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *publishButton() const { return m_publish; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *privateButton() const { return m_private; }
    QToolButton *publicButton() const { return m_public; }
    QWidget *progressRow() const { return m_progress; }
    bool isPrivate() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateState();

    SourceControlModel &m_model;
    QLineEdit *m_name;
    QToolButton *m_private;
    QToolButton *m_public;
    QWidget *m_progress;
    QPushButton *m_cancel;
    QPushButton *m_publish;
};
