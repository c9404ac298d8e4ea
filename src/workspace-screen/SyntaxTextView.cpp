#include "workspace-screen/SyntaxTextView.h"

#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "workspace/SyntaxSpans.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

namespace {

QFont codeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(13);
    return font;
}

} // namespace

SyntaxTextView::SyntaxTextView(ThemeStore &theme, CodeLang language, bool editable, bool scrolls, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_language(language)
    , m_editable(editable)
    , m_scrolls(scrolls)
{
    setObjectName(QStringLiteral("syntaxTextView"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("syntaxRow"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    m_gutter = new QLabel(row);
    m_gutter->setObjectName(QStringLiteral("syntaxGutter"));
    m_gutter->setFont(codeFont());
    m_gutter->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_gutter->setFixedWidth(46);
    m_gutter->setContentsMargins(0, 8, 6, 8);
    m_gutter->setAutoFillBackground(true);
    rowLayout->addWidget(m_gutter, 0, Qt::AlignTop);

    m_coloured = new QTextEdit(row);
    m_coloured->setReadOnly(true);
    m_coloured->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_editor = new QPlainTextEdit(row);
    for (QAbstractScrollArea *area :
         {static_cast<QAbstractScrollArea *>(m_coloured), static_cast<QAbstractScrollArea *>(m_editor)}) {
        area->setFrameShape(QFrame::NoFrame);
        area->setFont(codeFont());
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setContentsMargins(6, 8, 6, 8);
    }
    // The gutter's numbers line up with the text lines.
    m_coloured->document()->setDocumentMargin(0);
    m_editor->document()->setDocumentMargin(0);
    m_coloured->setLineWrapMode(scrolls ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    rowLayout->addWidget(m_coloured, 1, Qt::AlignTop);
    rowLayout->addWidget(m_editor, 1, Qt::AlignTop);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        if (text == m_text)
            return;
        m_text = text;
        m_gutter->setText([&] {
            QStringList numbers;
            for (int i = 1; i <= syntaxLineCount(m_text); ++i)
                numbers << QString::number(i);
            return numbers.join(QLatin1Char('\n'));
        }());
        fitHeights();
        emit textEdited(m_text);
    });

    if (scrolls) {
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setWidget(row);
        outer->addWidget(m_scroll);
        m_editButton = new QToolButton(this);
        m_editButton->setObjectName(QStringLiteral("syntaxEditButton"));
        connect(m_editButton, &QToolButton::clicked, this, [this] { setEditing(!m_editing); });
    } else {
        outer->addWidget(row);
    }
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &SyntaxTextView::redraw);
    redraw();
}

void SyntaxTextView::setText(const QString &text)
{
    if (text == m_text && !m_editor->toPlainText().isEmpty())
        return;
    m_text = text;
    redraw();
}

void SyntaxTextView::setLanguage(CodeLang language)
{
    m_language = language;
    redraw();
}

void SyntaxTextView::setEditing(bool editing)
{
    m_editing = editing;
    redraw();
}

void SyntaxTextView::redraw()
{
    const Palette palette = m_theme.palette();
    setStyleSheet(
        QStringLiteral(
            "#syntaxTextView, #syntaxRow { background: %1; } QTextEdit, QPlainTextEdit "
            "{ background: transparent; color: %2; border: none; padding: 8px 6px; } #syntaxGutter { background: %3; }")
            .arg(palette.surface, palette.plain, palette.background));
    QColor numbers = Color::fromHex(palette.plain);
    numbers.setAlphaF(0.55f);
    QPalette gutterPalette = m_gutter->palette();
    gutterPalette.setColor(QPalette::WindowText, numbers);
    m_gutter->setPalette(gutterPalette);
    m_gutter->setStyleSheet(
        QStringLiteral("color: %1; background: %2;").arg(numbers.name(QColor::HexArgb), palette.background));
    QStringList lines;
    for (int i = 1; i <= syntaxLineCount(m_text); ++i)
        lines << QString::number(i);
    m_gutter->setText(lines.join(QLatin1Char('\n')));

    const bool showEditor = m_scrolls ? m_editing : m_editable;
    m_editor->setVisible(showEditor);
    m_coloured->setVisible(!showEditor);
    if (showEditor) {
        if (m_editor->toPlainText() != m_text)
            m_editor->setPlainText(m_text);
        m_editor->setMinimumWidth(m_scrolls ? 600 : 0);
    } else {
        applyHighlighting();
    }
    if (m_editButton) {
        m_editButton->setText(m_editing ? tr("Done") : tr("Edit"));
        m_editButton->setStyleSheet(
            QStringLiteral("QToolButton { border: none; border-radius: 11px; padding: 6px; "
                           "font-size: 11pt; font-weight: 600; background: %1; color: %2; }")
                .arg(palette.isDark ? QStringLiteral("rgba(70,72,78,200)") : QStringLiteral("rgba(230,231,235,220)"),
                     palette.plain));
        m_editButton->adjustSize();
        m_editButton->raise();
        placeEditButton();
    }
    fitHeights();
}

void SyntaxTextView::applyHighlighting()
{
    // Built anew at every redraw, in the stored theme's colours.
    const AppTheme theme = storedAppTheme();
    const Palette palette = Palette::forTheme(theme);
    m_coloured->setPlainText(m_text);
    QTextCursor cursor(m_coloured->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setFont(codeFont());
    plain.setForeground(Color::fromHex(palette.plain));
    cursor.setCharFormat(plain);
    if (m_text.size() > SyntaxHighlightLimit)
        return;
    for (const SyntaxSpan &span : highlightSpans(m_text, m_language, theme)) {
        if (span.start + span.length > m_text.size())
            continue;
        cursor.setPosition(int(span.start));
        cursor.setPosition(int(span.start + span.length), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(Color::fromHex(span.color));
        cursor.mergeCharFormat(format);
    }
}

void SyntaxTextView::fitHeights()
{
    const int lineHeight = QFontMetrics(codeFont()).lineSpacing();
    const int height = syntaxLineCount(m_text) * lineHeight + 16 + 8;
    m_editor->setMinimumHeight(qMax(syntaxLineCount(m_text) * 17 + 16, height));
    m_coloured->setMinimumHeight(height);
    // A view that wraps keeps the width its widget gives the text: fitting
    // the document here would wrap it at a guessed width until the next resize.
    if (m_scrolls) {
        m_coloured->document()->adjustSize();
        m_coloured->setMinimumWidth(int(m_coloured->document()->idealWidth()) + 24);
    }
}

void SyntaxTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeEditButton();
}

void SyntaxTextView::placeEditButton()
{
    if (!m_editButton)
        return;
    const int scrollBar
        = m_scroll && m_scroll->verticalScrollBar()->isVisible() ? m_scroll->verticalScrollBar()->width() : 0;
    m_editButton->move(width() - m_editButton->width() - 8 - scrollBar, 8);
}
