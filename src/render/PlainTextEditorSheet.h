#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class ThemeStore;

// A file opened for editing as plain text in a sheet: read strictly as UTF-8,
// saved atomically, with the on-save action called after every successful
// save. A file that exists but is not UTF-8 text is shown read-only, so
// saving can never overwrite it with a wrong decoding.
class PlainTextEditorSheet : public QDialog
{
    Q_OBJECT

public:
    PlainTextEditorSheet(const QString &path, std::function<void(const QString &savedText)> onSave,
                         ThemeStore &theme, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QPlainTextEdit *editor() const { return m_editor; }
    QToolButton *saveButton() const { return m_save; }
    // The last read or save failure, as the user reads it; empty when none.
    QString errorText() const;

    // Writes the text; false (with the error shown) when it could not.
    bool save();

    QSize sizeHint() const override { return {760, 560}; }

private:
    void load();
    void showError(const QString &text);

    QString m_path;
    std::function<void(const QString &savedText)> m_onSave;
    QPlainTextEdit *m_editor;
    QToolButton *m_save;
    QLabel *m_error;
};
