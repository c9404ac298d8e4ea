#pragma once

#include "chrome/SettingsForm.h"

#include <QPointer>

#include <functional>

class PromptFileEditor;
class PromptFileRow;
class QLabel;
class SettingsGroup;
class SettingsRow;
class ThemeStore;

// A list page of the project's markdown prompt files (skills, agent roles):
// one row per file in the store's order, an empty-state text, and an add
// button. A row opens its editor sheet; its Delete removes the file at once.
// Every time the page shows, the store reloads. Subclasses tie it to a store
// through a Source.
class PromptFilesView : public SettingsForm
{
    Q_OBJECT

public:
    struct Texts
    {
        QString objectName;
        QString title;
        QString header;
        QString footer;
        QString emptyText;
        QString addLabel;
    };

    QList<PromptFileRow *> rows() const;
    QLabel *emptyLabel() const { return m_empty; }
    SettingsRow *addButton() const { return m_add; }
    // The open editor sheet, if any.
    PromptFileEditor *editor() const;

protected:
    struct Entry
    {
        QString name;
        QString description;
    };
    // The store's side: its files in order, its reload, the sheet for the
    // file at an index (a new one at -1) and the removal of one.
    struct Source
    {
        std::function<QList<Entry>()> entries;
        std::function<void()> reload;
        std::function<PromptFileEditor *(int index, QWidget *parent)> makeEditor;
        std::function<void(int index)> remove;
    };

    // The Source of a store whose `files` have a name and a description and
    // open in an `Editor` sheet made from the file, the store and the theme.
    template<typename Editor, typename Store, typename File>
    static Source sourceOf(Store &store, QList<File> (Store::*files)() const, ThemeStore &theme)
    {
        return {[&store, files] {
                    QList<Entry> listed;
                    for (const File &file : (store.*files)())
                        listed.append({file.name, file.description});
                    return listed;
                },
                [&store] { store.reload(); },
                [&store, files, &theme](int index, QWidget *parent) -> PromptFileEditor * {
                    return new Editor((store.*files)().value(index), store, theme, parent);
                },
                [&store, files](int index) {
                    const QList<File> listed = (store.*files)();
                    if (index >= 0 && index < listed.size())
                        store.remove(listed.at(index));
                }};
    }

    PromptFilesView(const Texts &texts, Source source, QWidget *parent = nullptr);

    // Rebuilds the rows; subclasses call it on the store's change.
    void showEntries();
    void showEvent(QShowEvent *event) override;

private:
    void openEditor(int index);

    Source m_source;
    SettingsGroup *m_list;
    QLabel *m_empty;
    SettingsRow *m_add;
    QPointer<PromptFileEditor> m_editor;
};
