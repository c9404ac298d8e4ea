#pragma once

#include "console/CardPage.h"
#include "console/CommandDispatcher.h"
#include "console/PythonBridge.h"
#include "core/ChildEnvironment.h"
#include "core/ProjectRoot.h"
#include "core/ProjectStore.h"
#include "support/FakeRuntime.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QFuture>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {

// A dispatcher on its own thread, on a bridge of its own to the fake
// runtime, with a temporary folder as the current project.
class DispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ChildEnvironment::resetForTesting();
        ProjectStore::resetSharedForTesting();
        openProject(project.path());
        bridge = std::make_unique<PythonBridge>();
        bridge->setWorkingFolderProvider([] { return currentProjectRootPath(); });
    }
    void TearDown() override
    {
        dispatcher.reset();
        bridge.reset();
        CommandDispatcher::setAgentRunHandlerFactory({});
        CommandDispatcher::setAgentRoleSeeder({});
        CommandDispatcher::setHelpCatalogueLookup({});
        ChildEnvironment::resetForTesting();
    }

    static void openProject(const QString &folder)
    {
        ProjectStore::shared().setCurrentRoot(QUrl::fromLocalFile(folder), true);
    }

    CommandDispatcher &console()
    {
        if (!dispatcher)
            dispatcher = CommandDispatcher::start(*bridge);
        return *dispatcher;
    }

    // The line's output as the console would get it.
    QString run(const QString &line, int timeoutMs = 15000)
    {
        QFuture<QString> future = console().post(line);
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, timeoutMs)) << line.toStdString();
        return future.isFinished() && future.resultCount() > 0 ? future.result() : QString();
    }

    // The output shown in a command card, or the plain result.
    QString runPlain(const QString &line) { return cardOutput(run(line)); }

    static QString unescape(QString text)
    {
        text.replace(u"&lt;"_qs, u"<"_qs);
        text.replace(u"&gt;"_qs, u">"_qs);
        text.replace(u"&amp;"_qs, u"&"_qs);
        return text;
    }
    static QString cardOutput(const QString &result)
    {
        if (!result.startsWith(QLatin1StringView(HtmlResultMarker)))
            return result;
        const qsizetype open = result.indexOf(u"<pre class=\""_qs);
        const qsizetype start = result.indexOf(u'>', open) + 1;
        const qsizetype end = result.lastIndexOf(u"</pre>"_qs);
        return unescape(result.mid(start, end - start));
    }
    static QString cardHeader(const QString &result)
    {
        const QString open = u"<div class=\"hd\">"_qs;
        const qsizetype start = result.indexOf(open) + open.size();
        return unescape(result.mid(start, result.indexOf(u"</div>"_qs, start) - start));
    }

    FakeRuntime runtime;
    TempProject project;
    std::unique_ptr<PythonBridge> bridge;
    CommandDispatcher::Handle dispatcher;
};

} // namespace vantle::test
