#pragma once

#include "core/AppLog.h"
#include "platform/SerialQueue.h"
#include "support/gguf/TinyGguf.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace vantle::test {

// Writes a tiny model into the test's Documents/models/ (or `folder`) and
// gives its path.
inline QString writeTinyModel(const QString &name, const TinyGguf &model = {}, QString folder = {})
{
    if (folder.isEmpty())
        folder = testHome() + QStringLiteral("/Documents/models");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(model.write(path)) << path.toStdString();
    return path;
}

// Today's log, with every line logged so far written.
inline QString todaysLog()
{
    appLogQueue().sync([] {});
    return appLogToday();
}

inline TinyGguf favouring(int token)
{
    TinyGguf model;
    model.favouredToken = token;
    return model;
}

} // namespace vantle::test
