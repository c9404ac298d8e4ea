#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class ThemeStore;

// Our share dialog, the same on every screen that shares: for a text, Copy
// and "Save as…"; for a file, Open (default application), Show in folder,
// Copy path and "Save a copy as…". Open is offered only for a plain document
// of the project (see ShareActions::canOpen). A failed save says so in the
// sheet and leaves it open.
class ShareSheet : public QDialog
{
    Q_OBJECT

public:
    enum class Kind { text, file };
    // Asks where to save; an empty answer cancels.
    using ChooseDestination = std::function<QString(const QString &suggestedName)>;

    static ShareSheet *forText(const QString &text, ThemeStore &theme, QWidget *parent = nullptr);
    // `path` relative to `projectRoot` when not absolute.
    static ShareSheet *forFile(const QString &path, const QString &projectRoot, ThemeStore &theme,
                               QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    QString filePath() const { return m_path; }
    // The action buttons by their text ("Copy", "Open", …), none when not offered.
    QPushButton *button(const QString &label) const;
    QLabel *errorLabel() const { return m_error; }
    void setChooseDestination(ChooseDestination choose) { m_choose = std::move(choose); }

private:
    ShareSheet(Kind kind, const QString &title, ThemeStore &theme, QWidget *parent);
    QPushButton *addShareButton(const QString &label, std::function<void()> action);
    void save(const std::function<std::optional<QString>(const QString &)> &write, const QString &suggested);
    void restyle();

    Kind m_kind;
    ThemeStore &m_theme;
    QString m_text;
    QString m_path;
    QWidget *m_actions;
    QLabel *m_error;
    QLabel *m_subject;
    ChooseDestination m_choose;
};
