#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

class AlwaysListening;
class AppServices;
class MacRootView;
class QUrl;
class ThemeStore;
class VoiceInput;
class VoiceOutput;

// The views of other parts of the program that the main window hosts, each
// made when it is needed. An unset maker leaves a panel's placeholder in
// place, or its sheet unopened; the composition root sets one for each view
// that is part of the build.
struct MainWindowViews
{
    using PanelMaker = std::function<QWidget *(MacRootView &root, QWidget *parent)>;
    using SheetMaker = std::function<QDialog *(MacRootView &root, QWidget *parent)>;
    using FileViewMaker = std::function<QWidget *(const QUrl &url, std::function<void()> dismiss, QWidget *parent)>;

    // Side panels, made afresh every time their panel opens.
    PanelMaker files; // the file browser; opening a file goes to root.model().openFile
    PanelMaker sourceControl; // the source-control panel with a model of its own
    PanelMaker devices; // simulators and devices
    PanelMaker assets; // the app-icon assets with a model of its own

    // Sheets over the main window; each is modal and its flag clears when it goes.
    SheetMaker profile; // "Account & Profile…", 560 × 640
    SheetMaker login; // "Sign In / Create Account", 480 × 620; closes itself once signed in
    SheetMaker projectForm; // the new app's identity for root.chatVM().liveRun().pendingProjectForm()

    // The active file tab's view, embedded, made afresh each time its tab
    // comes in front; `dismiss` closes the tab. Unset, the tab shows nothing.
    FileViewMaker fileView;

    // The sheet for a notebook file handed to the app from outside; it
    // closes itself. Unset, such a file is not shown.
    std::function<QDialog *(const QUrl &url, QWidget *parent)> notebookSheet;

    // The program's services the settings pages are made with (none in a
    // window without them).
    const AppServices *services = nullptr;
    // The appearance a window without the program's services follows.
    ThemeStore *theme = nullptr;
    // The application's voice services (none in a window without them).
    VoiceOutput *voiceOutput = nullptr;
    VoiceInput *voiceInput = nullptr;
    AlwaysListening *alwaysListening = nullptr;
};
