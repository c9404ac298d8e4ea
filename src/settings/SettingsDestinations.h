#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QObject;
class QWidget;
class SettingsPageActions;
class SettingsStore;
class SettingsView;
class ThemeStore;

// Every page a row of the settings window can push. The window draws
// appearance, general, behaviour, connections, diagnostics and about itself;
// the others come from the subsystems that own them, through
// SettingsDestinations.
enum class SettingsPageId {
    profile,
    aiModel,
    behaviour,
    connections,
    appearance,
    general,
    usage,
    diagnostics,
    about,
    // Rows of the window's own pages.
    plugins,
    browserGuardrails,
    skills,
    remoteLaptop,
    mcp,
    sshHosts,
    onDeviceModels,
    logs,
    privacyPolicy,
    termsOfUse,
    // Rows of the General page.
    aboutApp,
    softwareUpdate,
    // Rows of the Plugins page.
    hooks,
    customAgents,
    slashCommands,
};

// The title of a page's row and of the navigation bar while it is shown.
QString settingsPageTitle(SettingsPageId page);

// Sections another subsystem adds to one of the window's own pages.
enum class SettingsSectionSlot {
    voiceAndFace, // first on Agent Behaviour
    support, // last on About & Legal
};

// What a page factory is handed: the window's transient actions (the key-save
// confirmations and the help-sheet flags), the window itself (to push further
// pages with SettingsView::push), and the shared stores it was built with.
// It lives as long as the window; a page may keep references to its members.
struct SettingsPageContext
{
    SettingsPageActions &actions;
    SettingsView &view;
    SettingsStore &settings;
    ThemeStore &theme;
};

// The one seam through which other subsystems' pages plug into the settings
// window. The composition root fills it and hands it to the window; a page id
// without a factory pushes a themed placeholder, a status without a source
// reads "Off" or "None" as its store would when empty.
//
//   destinations.setPage(SettingsPageId::aiModel, [](SettingsPageContext &c) -> QWidget * {
//       return new AIModelPage(c.settings, c.actions);
//   });
//
// The window takes ownership of the widget a factory returns and deletes it
// when the page is popped.
class SettingsDestinations
{
public:
    using PageFactory = std::function<QWidget *(SettingsPageContext &)>;

    // The live status beside a row: its text, whether it is drawn in the
    // theme accent (else the secondary colour), and how to hear of changes:
    // `watch(context, refresh)` connects the owning store's change signals to
    // `refresh` for as long as `context` lives.
    struct Status
    {
        std::function<QString()> text;
        std::function<bool()> highlighted;
        std::function<void(QObject *context, std::function<void()> refresh)> watch;
    };

    void setPage(SettingsPageId page, PageFactory factory);
    // Null when no subsystem supplies the page yet.
    PageFactory page(SettingsPageId page) const;

    // For remoteLaptop, mcp, sshHosts and skills.
    void setStatus(SettingsPageId page, Status status);
    // The supplied source, or the empty store's fixed text.
    Status status(SettingsPageId page) const;

    void addSection(SettingsSectionSlot slot, PageFactory factory);
    QList<PageFactory> sections(SettingsSectionSlot slot) const;

    // The built-in help page for a local model server ("ollama", "mlx"),
    // shown in the help sheet; a short page of its own until the help
    // catalogue supplies one.
    void setHelpPage(std::function<QString(const QString &topic)> html);
    QString helpPage(const QString &topic) const;

private:
    QHash<SettingsPageId, PageFactory> m_pages;
    QHash<SettingsPageId, Status> m_statuses;
    QHash<SettingsSectionSlot, QList<PageFactory>> m_sections;
    std::function<QString(const QString &)> m_helpPage;
};
