#include "extensions/AgentRoleSeeding.h"

#include "project/ProjectFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace AgentRoleSeeding {

QSet<QString> parseLedger(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    const QStringList lines = text.split(lineBreak, Qt::SkipEmptyParts);
    return QSet<QString>(lines.begin(), lines.end());
}

QString renderLedger(const QSet<QString> &names)
{
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(u'\n');
}

} // namespace AgentRoleSeeding

namespace {

bool isSeededResource(const QString &fileName)
{
    return QFileInfo(fileName).suffix().toLower() == u"md"
           && fileName.compare(QLatin1String("readme.md"), Qt::CaseInsensitive) != 0;
}

} // namespace

void seedBundledAgentRoles(const QString &projectRoot, const QString &resourcesDir)
{
    using namespace AgentRoleSeeding;
    if (projectRoot.isEmpty() || resourcesDir.isEmpty())
        return;
    const QDir resources(resourcesDir + u'/' + QLatin1String(ResourceFolder));
    if (!resources.exists())
        return;
    const QStringList listed
        = resources.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (listed.isEmpty() && !resources.isReadable())
        return;

    const ProjectFiles files(projectRoot);
    const QString ledgerName = QLatin1String(Ledger);
    QSet<QString> seeded = parseLedger(files.readText(ledgerName).value_or(QString()));
    for (const QString &name : listed) {
        if (!isSeededResource(name) || seeded.contains(name) || !ProjectFiles::isSafeFileName(name))
            continue;
        const QString target = QLatin1String(RolesFolder) + u'/' + name;
        if (!files.exists(target)) {
            // Only a regular file is copied; createNew never replaces a file made meanwhile.
            if (const auto content = ProjectFiles::readRegularFile(resources.filePath(name)))
                files.createNew(target, *content);
        }
        // Recorded even when the copy failed or a file of that name was there already.
        seeded.insert(name);
    }
    files.write(ledgerName, renderLedger(seeded).toUtf8());
}
