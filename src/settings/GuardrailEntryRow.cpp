#include "settings/GuardrailEntryRow.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>

GuardrailEntryRow::GuardrailEntryRow(const QString &entry, int index, QWidget *parent)
    : QFrame(parent)
    , m_text(new QLabel(entry, this))
    , m_index(index)
{
    setObjectName(QStringLiteral("guardrailEntry"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(entry);
    // Entries are the user's text: shown as it is, never as markup.
    m_text->setTextFormat(Qt::PlainText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->addWidget(m_text, 1);
}

QString GuardrailEntryRow::entry() const
{
    return m_text->text();
}

void GuardrailEntryRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        emit deleteRequested(m_index);
        return;
    }
    QFrame::keyPressEvent(event);
}

void GuardrailEntryRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(tr("Delete"), this, [this] { emit deleteRequested(m_index); });
    menu.exec(event->globalPos());
}

void GuardrailEntryRow::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void GuardrailEntryRow::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QPainter painter(this);
        QColor selected = palette().color(QPalette::Link);
        selected.setAlphaF(0.18f);
        painter.fillRect(rect(), selected);
    }
    QFrame::paintEvent(event);
}
