#pragma once

#include "render/MarkdownStyle.h"

#include <QColor>
#include <QPlainTextEdit>

#include <optional>

class ThemeStore;

// A notebook markdown cell in editing: plain text in the 13-point monospaced
// font. The cell's source is `text`; every edit of the user is reported with
// textEdited. A style handed over with setPendingStyle is applied to the
// selection once, after the current event, and the result selected, so the
// user can type over a placeholder at once.
class MarkdownCellEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    MarkdownCellEditor(const QString &text, const ThemeStore &theme, QWidget *parent = nullptr);

    // The text exactly as held (no-break spaces kept, line feeds between lines).
    QString text() const;
    // Replaces the text only when it differs, so the selection survives an
    // update with the text the user just typed.
    void setText(const QString &text);
    void setColors(const QColor &textColor, const QColor &background);

    std::optional<MarkdownStyle> pendingStyle() const { return m_pendingStyle; }
    void setPendingStyle(const MarkdownStyle &style);
    // Applies `style` to the current selection now. Nothing changes when the
    // selection does not fall on character boundaries of the text.
    void applyStyle(const MarkdownStyle &style);

signals:
    void textEdited(const QString &text);
    void pendingStyleChanged();
    void styleApplied();

private:
    std::optional<MarkdownStyle> m_pendingStyle;
    bool m_settingText = false;
};
