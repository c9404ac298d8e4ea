/*
 * Offers three buttons that ask the model to add a cell at a fixed anchor, and changes nothing in
 * the notebook itself. Colours, fonts and icons are redone when the theme's appearance changes,
 * while the enabled state follows the model's run and sheet signals. The constructor runs both
 * updates once, so the bar is right before the first signal arrives.
 */
#include "notebooks-screen/AddCellBar.h"

#include "chrome/SymbolIcons.h"
#include "notebooks/NotebookEditorModel.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QToolButton>

AddCellBar::AddCellBar(NotebookEditorModel &model, ThemeStore &theme, std::optional<QUuid> after, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_theme(theme)
    , m_code(new QToolButton(this))
    , m_markdown(new QToolButton(this))
    , m_ai(new QToolButton(this))
{
    setObjectName(QStringLiteral("addCellBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(16);
    m_code->setText(tr("Code"));
    m_markdown->setText(tr("Markdown"));
    m_ai->setText(tr("Use AI"));
    for (QToolButton *button : {m_code, m_markdown, m_ai}) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    // The anchor is captured by value: the bar keeps no member for it, and it stays the same for
    // the bar's whole life.
    connect(m_code, &QToolButton::clicked, this,
            [this, after] { m_model.insertCell(Notebook::Cell::Kind::code, after); });
    connect(m_markdown, &QToolButton::clicked, this,
            [this, after] { m_model.insertCell(Notebook::Cell::Kind::markdown, after); });
    connect(m_ai, &QToolButton::clicked, this, [this, after] { m_model.addCellWithAI(after); });
    connect(&m_model, &NotebookEditorModel::runStateChanged, this, &AddCellBar::updateEnabled);
    connect(&m_model, &NotebookEditorModel::sheetStateChanged, this, &AddCellBar::updateEnabled);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &AddCellBar::restyle);
    restyle();
    updateEnabled();
}

void AddCellBar::restyle()
{
    QColor accent = Color::fromHex(m_theme.palette().accent);
    accent.setAlphaF(0.75);
    QFont caption = m_theme.font(0.85);
    // Matched to the buttons below by position, so the two lists must keep the same order and
    // length.
    const QStringList symbols{u"plus"_qs, u"plus"_qs, u"sparkles"_qs};
    const QList<QToolButton *> buttons{m_code, m_markdown, m_ai};
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        buttons[i]->setFont(caption);
        buttons[i]->setIcon(SymbolIcons::icon(symbols[i], accent, 12));
        // HexArgb keeps the 0.75 opacity in the colour name; the default format would drop it.
        buttons[i]->setStyleSheet(
            u"QToolButton { color: %1; border: none; padding: 2px; }"_qs.arg(accent.name(QColor::HexArgb)));
    }
}

void AddCellBar::updateEnabled()
{
    // The AI button has a condition of its own, which is why both model signals lead here.
    const bool editable = !m_model.writesBlocked();
    m_code->setEnabled(editable);
    m_markdown->setEnabled(editable);
    m_ai->setEnabled(m_model.aiActionsEnabled());
}
