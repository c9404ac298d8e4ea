#include "conversation-model/ConversationDrawMark.h"

#include "platform/AppPaths.h"
#include "project/ProjectFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
constexpr qint64 MaxMarkBytes = 64 * 1024;
} // namespace

QString ConversationDrawMark::path()
{
    return AppPaths::appDataDir() + u'/' + QLatin1String(FileName);
}

void ConversationDrawMark::set(const Mark &mark)
{
    const QJsonObject object{{QStringLiteral("root"), mark.root},
                             {QStringLiteral("conversation"), mark.conversationID.toString(QUuid::WithoutBraces)}};
    QDir().mkpath(AppPaths::appDataDir());
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    file.commit();
}

void ConversationDrawMark::clear()
{
    QFile::remove(path());
}

std::optional<ConversationDrawMark::Mark> ConversationDrawMark::read()
{
    const std::optional<QByteArray> bytes = ProjectFiles::readRegularFile(path(), MaxMarkBytes);
    if (!bytes)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(*bytes).object();
    const QJsonValue root = object.value(QLatin1String("root"));
    const QUuid id = QUuid::fromString(object.value(QLatin1String("conversation")).toString());
    if (!root.isString() || id.isNull())
        return std::nullopt;
    return Mark{root.toString(), id};
}
