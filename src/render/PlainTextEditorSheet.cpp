/*
 * Shows one text file in a dialog for editing and writes it back on request. The constructor
 * builds the editor and the footer, connects the Save button and the shortcut to save(), and calls
 * load() last, because that fills or locks the widgets made before it. Whether the Save button is
 * enabled is the state the two share: load() turns it off for a file it could not read, and save()
 * then refuses. Errors from both appear in the footer.
 */
#include "render/PlainTextEditorSheet.h"

#include "chrome/SheetChrome.h"
#include "project/ProjectRoot.h"
#include "render/MarkdownHTML.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextDocument>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

PlainTextEditorSheet::PlainTextEditorSheet(const QString &path, std::function<void(const QString &savedText)> onSave,
                                           ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_path(path)
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("plainTextEditorSheet"));
    setWindowTitle(QFileInfo(path).fileName());
    resize(sizeHint());

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_editor = new QPlainTextEdit(content);
    m_editor->setObjectName(QStringLiteral("plainTextEditor"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(13);
    m_editor->setFont(fixedPitchFont(font));
    m_editor->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_editor, 1);

    auto *footer = new QWidget(content);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 8, 16, 10);
    m_error = new QLabel(footer);
    m_error->setObjectName(QStringLiteral("editorError"));
    m_error->setWordWrap(true);
    row->addWidget(m_error, 1);
    m_save = new QToolButton(footer);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setText(tr("Save"));
    m_save->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addWidget(m_save);
    column->addWidget(footer);

    SheetChrome::fill(
        this, content, QFileInfo(path).fileName(), [this] { reject(); }, theme);

    const Palette palette = theme.palette();
    const QString plain = palette.plain;
    m_editor->document()->setDocumentMargin(10);
    m_editor->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; }"
                       " QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
                       " QScrollBar::handle:vertical { background: %3; border-radius: 4px; min-height: 24px; }"
                       " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(palette.background, plain, palette.border));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(palette.error));
    m_save->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 1px solid %1; border-radius: 6px;"
                                         " padding: 4px 14px; } QToolButton:disabled { color: %2; border-color: %2; }")
                              .arg(palette.accent, palette.border));

    connect(m_save, &QToolButton::clicked, this, [this] { save(); });
    auto *shortcut = new QShortcut(QKeySequence::Save, this);
    connect(shortcut, &QShortcut::activated, this, [this] { save(); });
    load();
}

QString PlainTextEditorSheet::errorText() const
{
    return m_error->text();
}

void PlainTextEditorSheet::load()
{
    if (!QFileInfo::exists(m_path)) {
        // Saving creates the file.
        m_editor->clear();
        // Save stays enabled here, unlike after a failed read below.
        return;
    }
    const ProjectFileReader::TextResult read = MarkdownHTML::readMarkdownFile(m_path);
    if (!read.ok()) {
        // The editor is empty at this point; if it could be saved, it would replace the unread
        // file with nothing.
        m_editor->setReadOnly(true);
        m_save->setEnabled(false);
        // These two outcomes share one wording; other failures bring their own message.
        const bool notText = read.outcome == ProjectFileReader::Outcome::NotText
                             || read.outcome == ProjectFileReader::Outcome::Unreadable;
        showError(notText ? tr("This file could not be read as UTF-8 text.") : read.message());
        return;
    }
    // This also clears the undo history, so undo cannot go back to the empty editor from before
    // loading.
    m_editor->setPlainText(read.text);
}

bool PlainTextEditorSheet::save()
{
    // The shortcut calls save() without going through the button, so the disabled state has to be
    // checked here as well.
    if (!m_save->isEnabled())
        return false;
    // A link out of the project would carry the edit to a file the project does not own.
    if (ProjectFileReader::linkLeadsOutside(m_path, currentProjectRootPath())) {
        showError(tr("Could not save: this file is a link to a file outside the project."));
        return false;
    }
    QSaveFile file(m_path);
    // The raw text: toPlainText would turn no-break spaces into spaces.
    QString text = m_editor->document()->toRawText();
    // The raw text separates blocks with U+2029, so the lines "a" and "b" come as one string with
    // that character between them and are written as "a\nb".
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const QByteArray bytes = text.toUtf8();
    // The length is compared in bytes, not characters: "é" is one character but two bytes in
    // UTF-8. The old file stays until commit() succeeds, so a failure on the way loses neither it
    // nor the text in the editor.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        showError(tr("Could not save: %1").arg(file.errorString()));
        return false;
    }
    // Clears the message of an earlier failed attempt.
    showError({});
    m_editor->document()->setModified(false);
    // Called only after the commit, so a callback that reads the file again finds the new text. It
    // gets the text as written, with "\n" between lines.
    if (m_onSave)
        m_onSave(text);
    return true;
}

void PlainTextEditorSheet::showError(const QString &text)
{
    m_error->setText(text);
}
