#include "platform/DeferredModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>

DeferredModule::DeferredModule(const char *name)
    : m_name(QString::fromLatin1(name))
{
}

QStringList DeferredModule::searchFolders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/vantle-agent"));
    folders.append(QStringLiteral(VANTLE_MODULE_DIR));
    return folders;
}

QFunctionPointer DeferredModule::resolve(const char *symbol)
{
    QMutexLocker lock(&m_mutex);
    if (!m_tried) {
        m_tried = true;
        for (const QString &folder : searchFolders()) {
            const QString path = folder + QLatin1Char('/') + m_name;
            if (!QFileInfo::exists(path))
                continue;
            m_library.setFileName(path);
            if (m_library.load())
                break;
            m_error = m_library.errorString();
        }
        if (!m_library.isLoaded() && m_error.isEmpty())
            m_error = QStringLiteral("The module %1 is missing from %2.")
                          .arg(m_name, searchFolders().join(QStringLiteral(", ")));
    }
    if (!m_library.isLoaded())
        return nullptr;
    const QFunctionPointer found = m_library.resolve(symbol);
    if (!found)
        m_error = m_library.errorString();
    return found;
}

QString DeferredModule::errorString() const
{
    QMutexLocker lock(&m_mutex);
    return m_error;
}
