#pragma once

#include <QString>

// The editor view's state record, here its find panel: the term searched
// for, whether the panel is shown, and what the last search found. No
// widgets: the view searches its text and shows the panel, this decides what
// is searched for and what the panel says. The view keeps the cursors and
// the scroll position itself.
class SourceEditorState
{
public:
    enum class FindStatus {
        idle, // no term, or not searched yet
        searching, // a long file is still being looked through
        found,
        noMatch,
    };

    QString findText() const { return m_findText; }
    bool findPanelVisible() const { return m_findPanelVisible; }
    FindStatus findStatus() const { return m_findStatus; }

    // Ctrl+F: shows the panel; a selection on one line becomes the term,
    // otherwise the last term stays. Whether there is a term to search.
    bool openFind(const QString &selection);
    // Escape: hides the panel and keeps the term for the next find.
    void closeFind();
    // The term as typed; an empty one finds nothing and says nothing.
    void setFindText(const QString &text);
    void setFindSearching();
    void setFindResult(bool found);

private:
    QString m_findText;
    bool m_findPanelVisible = false;
    FindStatus m_findStatus = FindStatus::idle;
};
