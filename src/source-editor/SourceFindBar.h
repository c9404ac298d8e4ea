#pragma once

#include "source-editor/SourceEditorState.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
struct SourceEditorTheme;

// The editor's find panel: a field for the term, "No matches" when the last
// search found nothing ("Searching…" while a long file is looked through),
// buttons for the previous and the next match and one that closes it. In the
// field Enter finds the next match, Shift+Enter the previous one and Escape
// closes the panel; the editor does the searching.
class SourceFindBar : public QWidget
{
    Q_OBJECT

public:
    explicit SourceFindBar(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *statusLabel() const { return m_status; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *closeButton() const { return m_close; }

    // Shows the state's term (without reporting it as typed) and what the
    // last search found.
    void showState(const SourceEditorState &state);
    void applyColours(const SourceEditorTheme &theme, bool dark, const QColor &error);

signals:
    void termEdited(const QString &term);
    void nextRequested();
    void previousRequested();
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *makeButton(const QString &objectName, const QString &tip);
    void paintButtons();

    QLineEdit *m_field = nullptr;
    QLabel *m_status = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_close = nullptr;
    QColor m_iconColour;
    QString m_fieldStyle;
    QString m_noMatchStyle;
    QString m_noMatchLabelStyle;
    QString m_searchingLabelStyle;
    bool m_noMatch = false;
};
