/*
 * Builds the form in which the user writes an instruction for the AI, and keeps its button in step
 * with the model. The prompt text is held by the model: the constructor reads it back from there,
 * and each edit stores it again before the button is refreshed. A change of sheet state in the
 * model leads to the same refresh.
 */
#include "notebooks-screen/AIChangeSheet.h"

#include "notebooks/NotebookEditorModel.h"
#include "theme/ThemeStore.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

AIChangeSheet::AIChangeSheet(NotebookEditorModel &model, ThemeStore &theme, QWidget *parent)
    : NotebookFormSheet(QStringLiteral("aiChangeSheet"), tr("Ask AI"), QSize(520, 420), theme, parent)
    , m_model(model)
    , m_prompt(new QPlainTextEdit)
    , m_write(new QPushButton)
{
    // There may be no target cell; that is treated like a cell without text, so the heading says
    // "Write" and the "Current" section is left out.
    const Notebook::Cell *target = m_model.aiTargetCell();
    const bool hasText = target && !target->source.isEmpty();
    m_prompt->setObjectName(QStringLiteral("aiPrompt"));
    m_prompt->setPlaceholderText(tr("e.g. plot the results as a bar chart"));
    m_prompt->setPlainText(m_model.aiPrompt());
    m_prompt->setTabChangesFocus(true);
    // Grows between two and six lines.
    const int line = QFontMetrics(m_prompt->font()).lineSpacing();
    // With a line spacing of 16 this allows 52 to 116 pixels.
    m_prompt->setMinimumHeight(2 * line + 20);
    m_prompt->setMaximumHeight(6 * line + 20);
    addSection(hasText ? tr("Change this cell") : tr("Write this cell"), m_prompt, tr(Footer), &m_header);

    if (hasText) {
        m_current = new QLabel(firstLines(target->source, CurrentLines));
        m_current->setObjectName(QStringLiteral("aiCurrent"));
        m_current->setTextFormat(Qt::PlainText);
        m_current->setFont(theme.font(0.9));
        addSection(tr("Current"), m_current, QString());
    }
    m_write->setObjectName(QStringLiteral("aiWrite"));
    m_write->setAutoDefault(false);
    addRow(m_write);

    // Connected after the field was filled above, so the initial text is not written back to the
    // model.
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        m_model.setAIPrompt(m_prompt->toPlainText());
        refresh();
    });
    connect(m_write, &QPushButton::clicked, this, [this] { m_model.requestAIRewrite(); });
    connect(&m_model, &NotebookEditorModel::sheetStateChanged, this, &AIChangeSheet::refresh);
    refresh();
}

QString AIChangeSheet::firstLines(const QString &source, int lines)
{
    // Blank lines count: two lines of "a\n\nb" give "a\n". A shorter source comes back whole.
    return source.split(u'\n').mid(0, lines).join(u'\n');
}

void AIChangeSheet::refresh()
{
    const bool working = m_model.aiWorking();
    m_write->setText(working ? tr("Working…") : tr("Write it"));
    m_write->setEnabled(!working && NotebookEditorModel::hasContent(m_model.aiPrompt()));
}
