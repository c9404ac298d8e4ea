/*
 * Shows one prompt file as a focusable row and turns mouse, keyboard and menu input into two
 * signals, `openRequested` and `deleteRequested`. The row holds no index or file and changes
 * nothing itself, so its owner must connect the signals to the right entry. `RowInput` decides
 * which mouse releases and keys count.
 */
#include "extensions-screen/PromptFileRow.h"

#include "chrome/RowInput.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SymbolIcons.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

PromptFileRow::PromptFileRow(const QString &name, const QString &description, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("promptFileRow"));
    // Lets the row take focus by Tab as well as by click, without which it would receive no key
    // presses.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(8);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    // Names and descriptions come from files anyone may have written: plain text only.
    m_name = new QLabel(name, this);
    m_name->setObjectName(QStringLiteral("entryName"));
    m_name->setTextFormat(Qt::PlainText);
    text->addWidget(m_name);
    m_description = SettingsFormSection::secondaryLabel(
        description.isEmpty() ? QString::fromLatin1(NoDescription) : description, 0.78, this);
    m_description->setObjectName(QStringLiteral("entryDescription"));
    m_description->setTextFormat(Qt::PlainText);
    // Limits the description to two lines: a spacing of 14 gives 14 * 2 + 2 = 30 pixels.
    m_description->setMaximumHeight(m_description->fontMetrics().lineSpacing() * 2 + 2);
    text->addWidget(m_description);
    row->addLayout(text, 1);

    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setText(tr("Delete"));
    m_delete->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_delete->setAutoRaise(true);
    m_delete->setCursor(Qt::PointingHandCursor);
    // The button handles its own left clicks, so pressing it does not also open the row.
    connect(m_delete, &QToolButton::clicked, this, &PromptFileRow::deleteRequested);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    // Destructive red in every theme.
    m_delete->setIcon(SymbolIcons::icon(QStringLiteral("trash"), QColor(0xff, 0x3b, 0x30)));
}

void PromptFileRow::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (RowInput::isClick(*this, *event))
        emit openRequested();
}

void PromptFileRow::keyPressEvent(QKeyEvent *event)
{
    // The first callback opens and the second deletes. Keys that `RowInput` does not take go on to
    // the base class, so the surrounding widgets can still use them.
    if (!RowInput::keyPressed(
            *event, [this] { emit openRequested(); }, [this] { emit deleteRequested(); }))
        QFrame::keyPressEvent(event);
}

void PromptFileRow::contextMenuEvent(QContextMenuEvent *event)
{
    // Allocated on the heap because `popup` returns while the menu is still showing; it deletes
    // itself on closing, so repeated right clicks do not pile up menus.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("promptFileRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove
        = menu->addAction(SymbolIcons::icon(QStringLiteral("trash"), palette().color(QPalette::Text)), tr("Delete"));
    remove->setObjectName(QStringLiteral("deleteEntry"));
    connect(remove, &QAction::triggered, this, &PromptFileRow::deleteRequested);
    menu->popup(event->globalPos());
}
