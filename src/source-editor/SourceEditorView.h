#pragma once

#include <Qsci/qsciscintilla.h>

#include <QAccessible>

#include <optional>

// The Scintilla widget of the source editor. QScintilla tells assistive
// technology about every insertion and deletion as a character offset counted
// from the start of the file, and every repaint about the caret the same way:
// at tens of thousands of lines that counting is most of a keystroke's time.
// While no assistive technology listens, typed keys leave those
// notifications out and the widget answers accessibility queries with a
// plain editable-text interface; once one listens, QScintilla's own serves.
//
// Edits are reported the same way either way: insertedText after text went
// in, aboutToDeleteText before text goes, textEdited once the text is as the
// edit left it; textChanged and linesChanged keep their meaning.
class SourceEditorView : public QsciScintilla, private QAccessible::ActivationObserver
{
    Q_OBJECT

public:
    explicit SourceEditorView(QWidget *parent = nullptr);
    ~SourceEditorView() override;

    // Reports an insertion still waiting for its text to be in place; call
    // before reading the text or its styles from within a keystroke.
    void flushEdits();

signals:
    void insertedText(int position, int length);
    void aboutToDeleteText(int position, int length);
    void textEdited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    class Keystroke;

    void modified(int position, int type, int length);
    void accessibilityActiveChanged(bool active) override;

    int m_keystrokeDepth = 0;
    bool m_quiet = false;
    bool m_changedQuietly = false;
    // Scintilla says "before insert" without the text; its length is known
    // and the text is in place by the next notification.
    std::optional<std::pair<int, int>> m_pendingInsert;
};
