#pragma once

#include "extensions/GitHubReader.h"
#include "extensions/PluginItem.h"

#include <QByteArray>
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

class AgentRoleStore;
class HookStore;
class SkillsStore;

// The second step of installing from a GitHub repository: writes the chosen
// items of a preview into the project (skills with their files, agent roles)
// and the account's hooks, each skill and agent file closed by a line naming
// its source, then records what became of every item in
// ".vantle/plugins/". Nothing downloaded is ever run or made executable,
// and nothing is written outside its folder.
class PluginInstaller
{
public:
    static constexpr auto RecordFolder = ".vantle/plugins";

    // Where an install writes; the stores are reloaded (skills, roles) or
    // changed (hooks) as it goes. Window thread.
    struct Targets
    {
        QString projectRoot;
        SkillsStore *skills = nullptr;
        AgentRoleStore *roles = nullptr;
        HookStore *hooks = nullptr;
    };
    // Told the support files downloaded so far and in all, after each one.
    using SupportFileProgress = std::function<void(int done, int total)>;

    // Installs the selected ones of `items`; returns the notes for the
    // summary: support files written per skill, and every file that could
    // not be written.
    static QCoro::Task<QStringList> install(const GitHubReader &reader, PluginPreview preview, QList<PluginItem> items,
                                            Targets targets, SupportFileProgress progress = {});
    // Writes the record of `preview` with `chosenPaths` installed; false when it could not.
    static bool writeInstallRecord(const PluginPreview &preview, const QSet<QString> &chosenPaths,
                                   const QString &projectRoot, const QString &webHost);

    static QByteArray installRecord(const PluginPreview &preview, const QSet<QString> &chosenPaths,
                                    const QString &webHost, const QDate &date);
    static QString recordFileName(const RepoRef &ref);
    static QString attributionFooter(const QString &webHost, const RepoRef &ref, const QString &commit,
                                     const QDate &date);
    static QString supportFilesFooter(const QString &name);
    // The skill's name as a folder; its slug when the name is no plain folder name.
    static QString supportFolderName(const QString &name);
    // Gregorian "yyyy-MM-dd" whatever the user's calendar.
    static QString dateText(const QDate &date);
};
