#include "conversation-model/ConversationSettings.h"

#include "conversation-model/ProjectFiles.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QStringList>

bool ConversationSettings::voiceOnlyOutput()
{
    return UserDefaults::standard().value(QStringLiteral("settings.voiceOnlyOutput"), false).toBool();
}

bool ConversationSettings::speakReplies()
{
    return UserDefaults::standard().value(QStringLiteral("settings.speakReplies"), false).toBool();
}

QString ConversationSettings::voiceSendCode()
{
    return UserDefaults::standard().value(QStringLiteral("settings.voiceSendCode"), QString()).toString();
}

QString ConversationSettings::avatarStyle()
{
    static const QStringList styles{QStringLiteral("robot"), QStringLiteral("owl"),  QStringLiteral("penguin"),
                                    QStringLiteral("fox"),   QStringLiteral("dragon"), QStringLiteral("droid")};
    const QString stored = UserDefaults::standard().value(QStringLiteral("settings.avatarStyle")).toString();
    return styles.contains(stored) ? stored : QStringLiteral("robot");
}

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
    return QStringLiteral("Robot");
}

std::optional<QString> ConversationSettings::activeVenvName(const QString &projectRoot)
{
    const auto text = ProjectFiles(projectRoot).readText(QStringLiteral(".vantle/active-venv"));
    if (!text)
        return std::nullopt;
    const QString name = text->trimmed();
    if (!ProjectFiles::isSafeFileName(name))
        return std::nullopt;
    if (!QFileInfo::exists(projectRoot + u'/' + name + QStringLiteral("/pyvenv.cfg")))
        return std::nullopt;
    return name;
}
