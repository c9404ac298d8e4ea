/*
 * Edits markdown source as plain text and wraps the selection in a markdown style on request. Qt
 * cursors count UTF-16 units while MarkdownStyle is given user-perceived characters, so applyStyle
 * converts the selection one way before the insertion and back after it. A style handed to
 * setPendingStyle waits for a zero timer and then goes through applyStyle; the rewrite reaches
 * listeners as textEdited, like typing, while setText stays silent.
 */
#include "render/MarkdownCellEditor.h"

#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QFontDatabase>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {
// A cursor position as a count of user-perceived characters; nothing when
// the position lies inside one.
std::optional<qsizetype> characterIndex(const QString &text, int position)
{
    if (position < 0 || position > text.size())
        return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.position() < position) {
        if (finder.toNextBoundary() == -1)
            return std::nullopt;
        ++count;
    }
    // An "e" followed by a combining accent is one character of two units: position 2 gives 1,
    // while position 1 is stepped over and gives nothing.
    if (finder.position() != position)
        return std::nullopt;
    return count;
}

int cursorPosition(const QString &text, qsizetype character)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype i = 0; i < character; ++i) {
        // A character count past the end is pinned to the end of the text.
        if (finder.toNextBoundary() == -1)
            return int(text.size());
    }
    return int(finder.position());
}
} // namespace

MarkdownCellEditor::MarkdownCellEditor(const QString &text, const ThemeStore &theme, QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("markdownCellEditor"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(13);
    setFont(fixedPitchFont(font));
    const Palette palette = theme.palette();
    setColors(Color::fromHex(palette.plain), Color::fromHex(palette.background));
    setPlainText(text);
    // Connected after the first setPlainText, so the initial text is not reported as an edit.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            emit textEdited(this->text());
    });
}

QString MarkdownCellEditor::text() const
{
    QString raw = document()->toRawText();
    // Both separators are single units replaced by single units, so cursor positions in the
    // document still index this string; applyStyle relies on that.
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return raw;
}

void MarkdownCellEditor::setText(const QString &text)
{
    if (text == this->text())
        return;
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
}

void MarkdownCellEditor::setColors(const QColor &textColor, const QColor &background)
{
    const QString text = Color::hexString(textColor);
    setStyleSheet(
        QStringLiteral("QPlainTextEdit#markdownCellEditor { background: %1; color: %2; border: none;"
                       " padding: 8px 6px; selection-background-color: %3; }")
            .arg(Color::hexString(background), text, Color::withOpacity(textColor, 0.3).name(QColor::HexArgb)));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, textColor);
    colours.setColor(QPalette::Base, background);
    setPalette(colours);
}

void MarkdownCellEditor::setPendingStyle(const MarkdownStyle &style)
{
    m_pendingStyle = style;
    emit pendingStyleChanged();
    // The style is consumed once, after whatever handed it over is done.
    QPointer<MarkdownCellEditor> self(this);
    // Two styles set before the timer fires leave only the later one: the first shot takes it and
    // the second finds nothing.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_pendingStyle)
            return;
        const MarkdownStyle style = *self->m_pendingStyle;
        self->m_pendingStyle.reset();
        emit self->pendingStyleChanged();
        self->applyStyle(style);
    });
}

void MarkdownCellEditor::applyStyle(const MarkdownStyle &style)
{
    const QString current = text();
    const QTextCursor cursor = textCursor();
    const auto start = characterIndex(current, cursor.selectionStart());
    const auto end = characterIndex(current, cursor.selectionEnd());
    if (!start || !end)
        return;
    const MarkdownStyle::Edit edit = MarkdownStyle::insert(current, {*start, *end - *start}, style);

    // One undoable step that replaces the text.
    QTextCursor editing(document());
    // setPlainText would drop the undo history; replacing the whole selection within one edit
    // block keeps it.
    editing.beginEditBlock();
    editing.select(QTextCursor::Document);
    editing.insertText(edit.text);
    editing.endEditBlock();

    QTextCursor selection(document());
    selection.setPosition(cursorPosition(edit.text, edit.selection.location));
    selection.setPosition(cursorPosition(edit.text, edit.selection.end()), QTextCursor::KeepAnchor);
    setTextCursor(selection);
    setFocus(Qt::OtherFocusReason);
    emit styleApplied();
}
