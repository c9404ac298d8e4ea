/*
 * Turns a mascot style into its display name, and passes the Python environment questions to
 * ProjectEnv with the root as a file URL.
 */
#include "conversation-model/ConversationSettings.h"

#include "project/ProjectEnv.h"

#include <QUrl>

QString ConversationSettings::avatarStyleDisplayName(const QString &style)
{
    if (style == QLatin1String("owl"))
        return QStringLiteral("Owl");
    if (style == QLatin1String("penguin"))
        return QStringLiteral("Penguin");
    if (style == QLatin1String("fox"))
        return QStringLiteral("Fox");
    if (style == QLatin1String("dragon"))
        return QStringLiteral("Dragon");
    if (style == QLatin1String("droid"))
        return QStringLiteral("Droid");
    // Matching is case-sensitive, so "Owl" ends here as well as an empty style.
    return QStringLiteral("Robot");
}

std::optional<QString> ConversationSettings::activeVenvName(const QString &projectRoot)
{
    // fromLocalFile keeps a '#' or '%' in a folder name as part of the path.
    return ProjectEnv::activeVenvName(QUrl::fromLocalFile(projectRoot));
}

std::optional<QString> ConversationSettings::activateDefaultVenv(const QString &projectRoot)
{
    return ProjectEnv::activeOrDefaultVenv(QUrl::fromLocalFile(projectRoot));
}
