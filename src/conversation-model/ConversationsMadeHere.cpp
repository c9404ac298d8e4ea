#include "conversation-model/ConversationsMadeHere.h"

#include "platform/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// One id a line, in the order they were first saved.
QList<QByteArray> readIds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Our own file, but read bounded all the same.
    const QByteArray bytes = file.read(qint64(ConversationsMadeHere::Remembered + 1) * 40);
    QList<QByteArray> ids = bytes.split('\n');
    ids.removeAll(QByteArray());
    return ids;
}

} // namespace

QString ConversationsMadeHere::fileFor(const QString &projectRoot)
{
    const QByteArray key
        = QCryptographicHash::hash(QDir::cleanPath(projectRoot).toUtf8(), QCryptographicHash::Sha256).toHex();
    return AppPaths::appDataDir() + QStringLiteral("/conversations-made-here/") + QString::fromLatin1(key);
}

void ConversationsMadeHere::note(const QString &projectRoot, const QUuid &id)
{
    if (projectRoot.isEmpty() || id.isNull())
        return;
    const QString path = fileFor(projectRoot);
    QList<QByteArray> ids = readIds(path);
    const QByteArray text = id.toByteArray(QUuid::WithoutBraces);
    if (ids.contains(text))
        return;
    ids.append(text);
    if (ids.size() > Remembered)
        ids = ids.mid(ids.size() - Remembered);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(ids.join('\n') + '\n');
    file.commit();
}

QSet<QUuid> ConversationsMadeHere::of(const QString &projectRoot)
{
    QSet<QUuid> made;
    for (const QByteArray &text : readIds(fileFor(projectRoot))) {
        const QUuid id = QUuid::fromString(QLatin1String(text));
        if (!id.isNull())
            made.insert(id);
    }
    return made;
}
