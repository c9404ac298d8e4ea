/*
 * Stacks a header, a divider and one terminal view, and swaps that view for a new one on request.
 * The constructor ends by calling newTerminal(), so the panel starts with a terminal, and the
 * header button takes the same path later. Each swap gives the panel a new session id and then
 * emits sessionChanged().
 */
#include "bridges-screen/TerminalPanelView.h"

#include "bridges-screen/IntegratedTerminalView.h"
#include "bridges-screen/TerminalWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TerminalPanelView::TerminalPanelView(const QString &workingDirectory, TerminalRegistry &terminals, QWidget *parent)
    : QWidget(parent)
    , m_workingDirectory(workingDirectory)
    , m_terminals(terminals)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("terminalPanel"));
    // Without this a plain child widget would not paint the palette's Window colour set below.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, TerminalWidget::backgroundColor());
    colours.setColor(QPalette::WindowText, TerminalWidget::foregroundColor());
    setPalette(colours);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 6, 12, 6);
    auto *title = new QLabel(tr("TERMINAL"), header);
    QFont caption = title->font();
    caption.setBold(true);
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    title->setFont(caption);
    title->setStyleSheet(QStringLiteral("color: rgba(230, 230, 230, 150);"));
    row->addWidget(title);
    row->addStretch(1);
    auto *add = new QToolButton(header);
    add->setObjectName(QStringLiteral("newTerminalButton"));
    add->setText(QStringLiteral("+"));
    add->setToolTip(tr("New Terminal"));
    add->setAutoRaise(true);
    // A click on the button must not take the keyboard away from the terminal.
    add->setFocusPolicy(Qt::NoFocus);
    add->setStyleSheet(QStringLiteral("color: rgba(230, 230, 230, 150); border: none;"));
    connect(add, &QToolButton::clicked, this, &TerminalPanelView::newTerminal);
    row->addWidget(add);
    m_layout->addWidget(header);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 30);"));
    m_layout->addWidget(divider);
    newTerminal();
}

void TerminalPanelView::setPreferredHeight(int height)
{
    if (height == m_preferredHeight)
        return;
    m_preferredHeight = height;
    // Tells the parent layout to ask for sizeHint() again; an unchanged height returns early and
    // costs no layout pass.
    updateGeometry();
}

QSize TerminalPanelView::sizeHint() const
{
    const QSize natural = QWidget::sizeHint();
    // Zero means no preference. With 300 set, the hint keeps its natural width and asks for a
    // height of 300.
    return m_preferredHeight > 0 ? QSize(natural.width(), m_preferredHeight) : natural;
}

IntegratedTerminalView *TerminalPanelView::terminal() const
{
    return m_terminal.data();
}

void TerminalPanelView::newTerminal()
{
    m_sessionID = QUuid::createUuid();
    // The new terminal registers before the old one goes, so the newer
    // registration is the one that stays.
    auto *next = new IntegratedTerminalView(m_workingDirectory, m_terminals, this);
    // On the first call the pointer is null and the delete does nothing.
    delete m_terminal.data();
    m_terminal = next;
    m_layout->addWidget(next, 1);
    next->setFocus();
    // Comes last, so that a listener already finds the new id and the new terminal. The emission
    // from the constructor precedes any outside connection, so the creator reads sessionID()
    // itself.
    emit sessionChanged();
}
