#include "workspace/SaveAsRules.h"

#include <QDir>
#include <QFileInfo>

namespace SaveAsRules {

std::optional<QString> saveAsTarget(const QString &name, const QString &current)
{
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('/')) || trimmed == QLatin1String(".")
        || trimmed == QLatin1String(".."))
        return std::nullopt;
    const QString currentExtension = QFileInfo(current).suffix();
    if (QFileInfo(trimmed).suffix().isEmpty() && !currentExtension.isEmpty())
        trimmed += QLatin1Char('.') + currentExtension;
    return QFileInfo(current).dir().filePath(trimmed);
}

void validateSaveAs(const QString &name, const QString &current, const std::function<void(const QString &)> &onError,
                    const std::function<void(const QString &)> &onSave)
{
    const std::optional<QString> target = saveAsTarget(name, current);
    if (!target) {
        onError(QString::fromUtf8(UnusableName));
        return;
    }
    // exists() follows links; a dangling link is still a name that is taken.
    const QFileInfo info(*target);
    if (info.exists() || info.isSymLink()) {
        onError(info.fileName() + QString::fromUtf8(AlreadyExistsSuffix));
        return;
    }
    onSave(*target);
}

} // namespace SaveAsRules
