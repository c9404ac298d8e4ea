/*
 * Builds a row of buttons that each run one callback, and keeps Undo and Redo enabled as the
 * store's history allows. Buttons are found again by object name, which is the untranslated
 * command text.
 */
#include "design-tab/DesignToolbarStandIn.h"

#include "design/UISpecStore.h"

#include <QHBoxLayout>
#include <QToolButton>

DesignToolbarStandIn::DesignToolbarStandIn(UISpecStore &store, DesignToolbarActions actions, QWidget *parent)
    : QWidget(parent), m_store(store), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("designToolbar"));
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    // Points into the member, not the constructor's parameter, which has been moved from; the
    // pointers hold for as long as the toolbar does.
    const std::pair<const char *, std::function<void()> *> commands[] = {
        {"Undo", &m_actions.onUndo}, {"Redo", &m_actions.onRedo},     {"Layers", &m_actions.onLayers},
        {"Save", &m_actions.onSave}, {"Save As", &m_actions.onSaveAs}, {"Done", &m_actions.onDone}};
    for (const auto &[text, action] : commands) {
        auto *button = new QToolButton(this);
        button->setText(tr(text));
        button->setObjectName(QString::fromLatin1(text));
        connect(button, &QToolButton::clicked, this, [action] {
            // A command without a callback keeps its button, and clicking it does nothing.
            if (*action)
                (*action)();
        });
        row->addWidget(button);
    }
    connect(&store, &UISpecStore::canUndoChanged, this, &DesignToolbarStandIn::refresh);
    connect(&store, &UISpecStore::canRedoChanged, this, &DesignToolbarStandIn::refresh);
    refresh();
}

QToolButton *DesignToolbarStandIn::button(const QString &name) const
{
    return findChild<QToolButton *>(name);
}

void DesignToolbarStandIn::refresh()
{
    // Needs both buttons to exist, so the constructor calls this after its loop.
    button(QStringLiteral("Undo"))->setEnabled(m_store.canUndo());
    button(QStringLiteral("Redo"))->setEnabled(m_store.canRedo());
}
