#include "support/TestEnvironment.h"

#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QDir>

#include <cstdlib>
#include <string>
#include <vector>

namespace vantle::test {

namespace {
QString homeRoot;
QString currentHome;
int testCounter = 0;

std::vector<std::function<void()>> &hooks()
{
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void isolateProcessHome()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantle-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char *made = mkdtemp(buffer.data());
    if (!made)
        std::abort();
    homeRoot = QString::fromLocal8Bit(made);
    const std::string home = made;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    QDir().mkpath(homeRoot + QStringLiteral("/Documents"));
}

QString processHome()
{
    return homeRoot;
}

void addBeforeApplicationHook(std::function<void()> hook)
{
    hooks().push_back(std::move(hook));
}

void runBeforeApplicationHooks()
{
    for (auto &hook : hooks())
        hook();
}

QString testHome()
{
    return currentHome;
}

void FreshFoldersListener::OnTestStart(const ::testing::TestInfo &)
{
    currentHome = homeRoot + QStringLiteral("/test-%1").arg(++testCounter);
    QDir().mkpath(currentHome);
    AppPaths::overrideForTesting(currentHome);
    UserDefaults::reopenAllForTesting();
}

void FreshFoldersListener::OnTestEnd(const ::testing::TestInfo &)
{
}

} // namespace vantle::test
