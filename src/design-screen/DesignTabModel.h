#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ProjectStore;
class SpecNode;
class SpecState;
class UISpecStore;
struct ScreenTemplate;

// The Design tab without its widgets: the flags of its prompts and sheets,
// what the header and the main content show for the store's state, and the
// file actions (save, save as, new screen, open with auto-save, undo, redo).
// The document itself lives in the store; the tab keeps only its flags and
// the preview state of the rendered screen.
class DesignTabModel : public QObject
{
    Q_OBJECT

public:
    enum class Content { flow, error, diagram, root, empty };

    struct MenuEntry
    {
        QString path;
        bool current = false; // checkmark; "doc" otherwise

        bool operator==(const MenuEntry &) const = default;
    };

    static constexpr auto ScreensSectionText = "Screens · design/";
    static constexpr auto NewScreenText = "New screen…";
    static constexpr auto BlankTitle = "Untitled";
    static constexpr int BlankSpacing = 12;

    // The screen list follows `project`'s folder.
    DesignTabModel(UISpecStore &store, ProjectStore &project, QObject *parent = nullptr);

    UISpecStore &store() const { return m_store; }
    SpecState &state() const { return *m_state; }

    // --- flags ---
    std::optional<QString> saveError() const { return m_saveError; }
    void setSaveError(const std::optional<QString> &error);
    bool showSaveAs() const { return m_showSaveAs; }
    void setShowSaveAs(bool show);
    bool showNewScreen() const { return m_showNewScreen; }
    void setShowNewScreen(bool show);
    bool showLayers() const { return m_showLayers; }
    void setShowLayers(bool show);
    QString screenName() const { return m_screenName; }
    void setScreenName(const QString &name);
    // The project-relative file a save would replace without this document
    // having read or written it; none while nothing waits for an answer.
    std::optional<QString> replaceQuestion() const { return m_replaceQuestion; }

    // --- what the tab shows ---
    Content content() const;
    QString menuLabel() const;
    QList<MenuEntry> menuEntries() const;
    bool showsDirtyDot() const;
    bool showsModeButton() const;
    // "Canvas" in flow mode (accent tint), "Flow" in canvas mode (blue).
    QString modeButtonText() const;
    QString modeButtonSymbol() const;
    bool modeButtonUsesAccent() const;
    bool showsEditButton() const;
    bool showsToolbar() const;
    // The node the inspector shows: the selection while editing.
    SpecNode *inspectedNode() const;

    // --- actions ---
    void beginEditing();
    void endEditing();
    void toggleMode();
    // Walks the project folder off the window's thread; the latest walk wins.
    void refreshScreenList();
    // Another project was opened: its own screens, none of the last one's.
    void followProject();
    void resetPreviewState();
    void saveCurrent();
    void promptSaveAs();
    void promptNewScreen();
    void confirmSaveAs();
    // Saves unsaved edits first; a failed save keeps this screen open.
    void openScreen(const QString &path);
    // From the picker: a template, or none for a blank screen.
    void createScreen(const ScreenTemplate *screenTemplate, const QString &name);
    // One history step each; the store ignores an empty stack.
    void undo();
    void redo();
    // The answer to replaceQuestion().
    void confirmReplace();
    void cancelReplace();

signals:
    void saveErrorChanged();
    void showSaveAsChanged();
    void showNewScreenChanged();
    void showLayersChanged();
    void screenNameChanged();
    void replaceQuestionChanged();
    // Any store value the header, the content or the places depend on.
    void viewChanged();
    // A screen-list walk has been applied to the store (tests).
    void screenListRefreshed();

private:
    // Saves when the document is unsaved, asking first before replacing a
    // file it does not know; `then` runs once the document is safe to leave.
    void leaveDocument(std::function<void()> then);
    void saveThen(std::function<void()> then);
    void writeThen(const std::function<void()> &then);

    UISpecStore &m_store;
    SpecState *m_state;
    std::optional<QString> m_saveError;
    bool m_showSaveAs = false;
    bool m_showNewScreen = false;
    bool m_showLayers = false;
    QString m_screenName;
    std::optional<QString> m_replaceQuestion;
    std::function<void()> m_afterReplace;
    // The pending question is about a Save As target, not the save target.
    bool m_replaceSavesAs = false;
    quint64 m_refreshesStarted = 0;
};
