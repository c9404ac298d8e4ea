#pragma once

#include "workspace/CodeLang.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QTextEdit;
class QToolButton;
class ThemeStore;

// A source text on the theme's surface with a line-number gutter: coloured by
// the language's regular-expression rules at rest (read-only), a plain text
// editor while editing. A scrolling view offers an Edit/Done button.
class SyntaxTextView : public QWidget
{
    Q_OBJECT

public:
    SyntaxTextView(ThemeStore &theme, CodeLang language, bool editable, bool scrolls, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    CodeLang language() const { return m_language; }
    void setLanguage(CodeLang language);
    bool editing() const { return m_editing; }
    void setEditing(bool editing);

    QToolButton *editButton() const { return m_editButton; }
    QLabel *gutter() const { return m_gutter; }
    QTextEdit *colouredText() const { return m_coloured; }
    QPlainTextEdit *editor() const { return m_editor; }

signals:
    // The user changed the text in the editor.
    void textEdited(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void redraw();
    void applyHighlighting();
    void fitHeights();
    void placeEditButton();

    ThemeStore &m_theme;
    CodeLang m_language;
    bool m_editable;
    bool m_scrolls;
    bool m_editing = false;
    QString m_text;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_gutter = nullptr;
    QTextEdit *m_coloured = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QToolButton *m_editButton = nullptr;
};
