#include "source-editor/SourceFindBar.h"

#include "chrome/CssRgba.h"
#include "chrome/SymbolIcons.h"
#include "source-editor/SourceEditorTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

constexpr int IconSize = 14;

} // namespace

SourceFindBar::SourceFindBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("findBar"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 6);
    layout->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setPlaceholderText(tr("Find"));
    m_field->setClearButtonEnabled(false);
    m_field->setMinimumWidth(180);
    m_field->installEventFilter(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findStatus"));
    m_status->hide();
    m_previous = makeButton(QStringLiteral("findPrevious"), tr("Previous match (Shift+Enter)"));
    m_next = makeButton(QStringLiteral("findNext"), tr("Next match (Enter)"));
    m_close = makeButton(QStringLiteral("findClose"), tr("Close (Escape)"));
    layout->addWidget(m_field, 1);
    layout->addWidget(m_status);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_close);
    connect(m_field, &QLineEdit::textEdited, this, &SourceFindBar::termEdited);
    connect(m_previous, &QToolButton::clicked, this, &SourceFindBar::previousRequested);
    connect(m_next, &QToolButton::clicked, this, &SourceFindBar::nextRequested);
    connect(m_close, &QToolButton::clicked, this, &SourceFindBar::closeRequested);
}

QToolButton *SourceFindBar::makeButton(const QString &objectName, const QString &tip)
{
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(IconSize, IconSize));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void SourceFindBar::showState(const SourceEditorState &state)
{
    if (m_field->text() != state.findText()) {
        const QSignalBlocker quiet(m_field);
        m_field->setText(state.findText());
    }
    using Status = SourceEditorState::FindStatus;
    const bool noMatch = state.findStatus() == Status::noMatch;
    const bool searching = state.findStatus() == Status::searching;
    m_status->setText(noMatch ? tr("No matches") : searching ? tr("Searching…") : QString());
    m_status->setStyleSheet(noMatch ? m_noMatchLabelStyle : m_searchingLabelStyle);
    m_status->setVisible(noMatch || searching);
    if (noMatch != m_noMatch) {
        m_noMatch = noMatch;
        m_field->setStyleSheet(noMatch ? m_noMatchStyle : m_fieldStyle);
    }
}

void SourceFindBar::applyColours(const SourceEditorTheme &theme, bool dark, const QColor &error)
{
    m_iconColour = theme.invisibles;
    const QString field = QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                         " border-radius: 5px; padding: 3px 6px; selection-background-color: %4; }");
    const QString border = cssRgba(theme.invisibles, 0.6);
    m_fieldStyle = field.arg(theme.background.name(), theme.text.name(), border, cssRgba(theme.selection));
    m_noMatchStyle
        = field.arg(cssRgba(error, dark ? 0.22 : 0.12), theme.text.name(), error.name(), cssRgba(theme.selection));
    m_field->setStyleSheet(m_noMatch ? m_noMatchStyle : m_fieldStyle);
    m_noMatchLabelStyle = QStringLiteral("color: %1;").arg(error.name());
    m_searchingLabelStyle = QStringLiteral("color: %1;").arg(theme.invisibles.name());
    m_status->setStyleSheet(m_noMatch ? m_noMatchLabelStyle : m_searchingLabelStyle);
    setStyleSheet(QStringLiteral("#findBar { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                 " QToolButton { border: none; padding: 3px; }")
                      .arg(dark ? QStringLiteral("rgba(44, 46, 52, 240)") : QStringLiteral("rgba(236, 237, 241, 245)"),
                           cssRgba(theme.invisibles, 0.35)));
    paintButtons();
}

void SourceFindBar::paintButtons()
{
    m_previous->setIcon(SymbolIcons::icon(QStringLiteral("chevron.up"), m_iconColour, IconSize));
    m_next->setIcon(SymbolIcons::icon(QStringLiteral("chevron.down"), m_iconColour, IconSize));
    m_close->setIcon(SymbolIcons::icon(QStringLiteral("xmark"), m_iconColour, IconSize));
}

bool SourceFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (shift)
                emit previousRequested();
            else
                emit nextRequested();
            return true;
        case Qt::Key_Escape:
            emit closeRequested();
            return true;
        default:
            break;
        }
    }
    // Escape must reach the panel, not close what holds it (a sheet).
    if (watched == m_field && event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
