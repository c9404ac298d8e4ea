#pragma once

#include "project/BugReportDraft.h"
#include "project/PluginInstallRequest.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

// What a console line changes on the window's side. The console never
// reaches into the window's stores: its reply names the change, and the
// window applies it on its own thread when the reply arrives.
namespace ConsoleEffects {

// A main area of the window comes to the front.
struct ShowTab
{
    enum class Tab { preview, design };
    Tab tab = Tab::preview;
    bool operator==(const ShowTab &) const = default;
};

struct InstallPlugin
{
    PluginInstallRequest request;
    bool operator==(const InstallPlugin &) const = default;
};

// A bug report drafted during an agent run goes to the review sheet.
struct ReviewBugReport
{
    BugReportDraft draft;
    bool operator==(const ReviewBugReport &) const = default;
};

struct RegisterMarketplace
{
    QString owner;
    QString repo;
    std::optional<QString> alias;
    bool operator==(const RegisterMarketplace &) const = default;
};

// The pending crash report was handed to the agent.
struct DismissCrash
{
    bool operator==(const DismissCrash &) const = default;
};

// The Preview tab's address (none: it shows nothing); `reload` loads it
// afresh even when it is unchanged.
struct SetPreviewAddress
{
    std::optional<QUrl> url;
    bool reload = false;
    bool operator==(const SetPreviewAddress &) const = default;
};

// The Design tab shows a spec the console read and checked (its title and
// node tree), or a diagram file, lists the project's specs anew and comes
// to the front.
struct ShowDesign
{
    QUrl file;
    bool diagram = false;
    QString title;
    QJsonObject tree;
    QStringList availableSpecs;
    bool operator==(const ShowDesign &) const = default;
};

// The Design tab starts a blank screen of that name.
struct NewDesignScreen
{
    QString name;
    bool operator==(const NewDesignScreen &) const = default;
};

struct ClearDesign
{
    bool operator==(const ClearDesign &) const = default;
};

// A spec file was renamed: the listing follows, and so does the open
// screen when it was the renamed one (paths relative to the project).
struct RenamedDesignFile
{
    QString projectRoot;
    QString formerPath;
    QString newPath;
    bool operator==(const RenamedDesignFile &) const = default;
};

} // namespace ConsoleEffects

using ConsoleEffect
    = std::variant<ConsoleEffects::ShowTab, ConsoleEffects::InstallPlugin, ConsoleEffects::ReviewBugReport,
                   ConsoleEffects::RegisterMarketplace, ConsoleEffects::DismissCrash,
                   ConsoleEffects::SetPreviewAddress, ConsoleEffects::ShowDesign, ConsoleEffects::NewDesignScreen,
                   ConsoleEffects::ClearDesign, ConsoleEffects::RenamedDesignFile>;
