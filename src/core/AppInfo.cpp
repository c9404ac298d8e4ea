#include "core/AppInfo.h"

#ifndef VANTLE_APP_VERSION
#define VANTLE_APP_VERSION "1.0"
#endif
#ifndef VANTLE_APP_BUILD
#define VANTLE_APP_BUILD "1"
#endif

QString AppInfo::version()
{
    return QStringLiteral(VANTLE_APP_VERSION);
}

QString AppInfo::build()
{
    return QStringLiteral(VANTLE_APP_BUILD);
}

QString AppInfo::versionLine()
{
    return QStringLiteral("VantleAgent ") + version() + QStringLiteral(" (") + build() + u')';
}
