#include "source-editor/SourceEditorState.h"

bool SourceEditorState::openFind(const QString &selection)
{
    m_findPanelVisible = true;
    const bool oneLine
        = !selection.contains(u'\n') && !selection.contains(u'\r') && !selection.contains(QChar::ParagraphSeparator);
    if (!selection.isEmpty() && oneLine)
        setFindText(selection);
    return !m_findText.isEmpty();
}

void SourceEditorState::closeFind()
{
    m_findPanelVisible = false;
}

void SourceEditorState::setFindText(const QString &text)
{
    if (text != m_findText)
        m_findStatus = FindStatus::idle;
    m_findText = text;
}

void SourceEditorState::setFindSearching()
{
    m_findStatus = m_findText.isEmpty() ? FindStatus::idle : FindStatus::searching;
}

void SourceEditorState::setFindResult(bool found)
{
    m_findStatus = m_findText.isEmpty() ? FindStatus::idle : found ? FindStatus::found : FindStatus::noMatch;
}
