#pragma once

#include "runtime/CardPage.h"
#include "console/CommandDispatcher.h"
#include "console/ConsoleTestStores.h"
#include "conversation-model/ConsoleEffectApplier.h"
#include "console/ConsoleWindowState.h"
#include "runtime/ConsoleReply.h"
#include "runtime/ConsoleRequest.h"
#include "runtime/PythonBridge.h"
#include "project/ChildEnvironment.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "support/FakeRuntime.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "support/TestSettings.h"

#include <QFuture>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Failure messages show a reply's parts by kind, then its flags.
inline void PrintTo(const ReplyPart &part, std::ostream *os)
{
    static const char *const kinds[] = {"card", "text", "image", "share"};
    *os << kinds[int(part.kind)] << ": " << part.content.left(200).toStdString();
}
inline void PrintTo(const ConsoleReply &reply, std::ostream *os)
{
    *os << '{';
    for (const ReplyPart &part : reply.parts) {
        PrintTo(part, os);
        *os << "; ";
    }
    *os << (reply.clearScreen ? "cleared " : "") << (reply.agentRan ? "agent ran " : "")
        << (reply.error ? "error: " + reply.error->toStdString() : std::string()) << '}';
}

namespace vantle::test {

// A dispatcher on its own thread, on a bridge of its own to the fake
// runtime, with a temporary folder as the current project. Tests set up
// `parts` before the first line: the dispatcher is made on first use.
class DispatcherTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    // The window's settings, which the snapshot of a line reads.
    TestSettings windowSettings;

    void SetUp() override
    {
        ChildEnvironment::resetForTesting();
        openProject(project.path());
        bridge = std::make_unique<PythonBridge>();
        bridge->setWorkingFolderProvider([] { return currentProjectRootPath(); });
    }
    void TearDown() override
    {
        dispatcher.reset();
        // The bridge goes next: a line still running is let finish first.
        CommandDispatcher::waitForRetired(30000);
        bridge.reset();
        ChildEnvironment::resetForTesting();
    }

    void openProject(const QString &folder) { projectStore.setCurrentRoot(QUrl::fromLocalFile(folder), true); }

    CommandDispatcher &console()
    {
        if (!dispatcher) {
            // As the window's: the console counts usage into its stores.
            if (!parts.usage)
                parts.usage = &stores.usage;
            dispatcher = CommandDispatcher::start(*bridge, std::move(parts));
            // As in the window: what an agent run hands over as it starts is
            // applied then, on this thread.
            QObject::connect(&*dispatcher, &CommandDispatcher::agentRunStarted, &runStarts,
                             [this](const AgentRunStart &start) { applyEffects(start.effects); });
        }
        return *dispatcher;
    }

    // What the window hands over with each line; taken here, on the test's
    // (the window's) thread.
    virtual ConsoleSnapshot snapshot() { return {}; }
    // What the window's stores hold when a line is sent (unless snapshot() says).
    virtual std::shared_ptr<const ConsoleWindowState> windowState()
    {
        return ConsoleWindowState::fromStores(windowSettings.settings, stores.windowStores(), false);
    }
    // As the window applies a reply's effects: to its stores, on its thread.
    void applyEffects(const QList<ConsoleEffect> &effects)
    {
        ConsoleEffectApplier(stores.effectTargets()).apply(effects);
    }
    ConsoleRequest request(const QString &line)
    {
        ConsoleRequest request{line, snapshot()};
        if (!request.snapshot.window)
            request.snapshot.window = windowState();
        return request;
    }

    QFuture<ConsoleReply> post(const QString &line) { return console().post(request(line)); }

    // The line's reply as the conversation would get it, its effects applied
    // to the program's stores as the window applies them.
    ConsoleReply run(const QString &line, int timeoutMs = 15000)
    {
        QFuture<ConsoleReply> future = post(line);
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, timeoutMs)) << line.toStdString();
        const ConsoleReply reply
            = future.isFinished() && future.resultCount() > 0 ? future.result() : ConsoleReply();
        // What the line handed over as its agent run started comes first, as
        // in the window, where both arrive in order.
        QCoreApplication::processEvents();
        applyEffects(reply.effects);
        return reply;
    }

    // The output shown in the line's command card (or its text part).
    QString runPlain(const QString &line) { return cardOutput(run(line)); }

    static QString unescape(QString text)
    {
        text.replace(u"&lt;"_qs, u"<"_qs);
        text.replace(u"&gt;"_qs, u">"_qs);
        text.replace(u"&amp;"_qs, u"&"_qs);
        return text;
    }
    // The page of the reply's first part when it is a card, else nothing.
    static QString pageOf(const ConsoleReply &reply)
    {
        if (reply.parts.isEmpty() || reply.parts.first().kind != ReplyPart::Kind::card)
            return {};
        return reply.parts.first().content;
    }
    // The output of a command card page.
    static QString cardOutput(const QString &page)
    {
        const qsizetype open = page.indexOf(u"<pre class=\""_qs);
        if (open < 0)
            return {};
        const qsizetype start = page.indexOf(u'>', open) + 1;
        const qsizetype end = page.lastIndexOf(u"</pre>"_qs);
        return unescape(page.mid(start, end - start));
    }
    // The output of the reply's command card, or the text of its text part.
    static QString cardOutput(const ConsoleReply &reply)
    {
        if (reply.parts.isEmpty())
            return {};
        const ReplyPart &first = reply.parts.first();
        return first.kind == ReplyPart::Kind::card ? cardOutput(first.content) : first.content;
    }
    static QString cardHeader(const QString &page)
    {
        const QString open = u"<div class=\"hd\">"_qs;
        const qsizetype start = page.indexOf(open);
        if (start < 0)
            return {};
        const qsizetype from = start + open.size();
        return unescape(page.mid(from, page.indexOf(u"</div>"_qs, from) - from));
    }
    static QString cardHeader(const ConsoleReply &reply) { return cardHeader(pageOf(reply)); }

    FakeRuntime runtime;
    TempProject project;
    ConsoleTestStores stores{windowSettings.scope};
    std::unique_ptr<PythonBridge> bridge;
    CommandDispatcher::Parts parts;
    QObject runStarts; // the context of the run-start connection
    CommandDispatcher::Handle dispatcher;
};

} // namespace vantle::test
