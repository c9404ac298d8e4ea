#pragma once

#include "DispatcherTestSupport.h"

#include "support/LocalHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace vantle::test {

// The git family against real repositories: the fake runtime drives real
// git, the project has a GitHub origin whose pushes land in a local bare
// repository, and the GitHub REST API is a server on 127.0.0.1.
class GitConsoleTest : public DispatcherTest
{
protected:
    static constexpr auto Owner = "octo";
    static constexpr auto Repo = "demo";

    void SetUp() override
    {
        DispatcherTest::SetUp();
        ASSERT_TRUE(github.listen());
        runtime.setAnswer(u"git_ios.real"_qs, true);
    }

    ConsoleSnapshot snapshot() override
    {
        ConsoleSnapshot snapshot;
        snapshot.settings.provider = u"claude"_qs;
        snapshot.settings.model = u"claude-sonnet-4-6"_qs;
        snapshot.settings.key = apiKey;
        snapshot.settings.thinking = u"off"_qs;
        snapshot.settings.permission = u"auto"_qs;
        snapshot.settings.replyStyle = u"detail"_qs;
        snapshot.settings.gitName = gitName;
        snapshot.settings.gitEmail = gitEmail;
        snapshot.inputs.projectRoot = project.path();
        snapshot.githubToken = token;
        snapshot.githubAPIBase = apiBase.isEmpty() ? github.url().toString() : apiBase;
        return snapshot;
    }

    // Real git in `folder` (the project by default), as the test's own tool.
    QString git(const QStringList &arguments, const QString &folder = {}) const
    {
        QProcess process;
        process.setWorkingDirectory(folder.isEmpty() ? project.path() : folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(u"git"_qs,
                      QStringList{u"-c"_qs, u"user.name=Fixture"_qs, u"-c"_qs, u"user.email=fixture@example.com"_qs}
                          + arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAll()).trimmed();
    }

    // A repository on main with one commit and a GitHub origin that pushes
    // into a bare repository here.
    void makeRepository(const QString &owner = QString::fromLatin1(Owner))
    {
        git({u"init"_qs, u"-q"_qs, u"-b"_qs, u"main"_qs});
        project.write(u"README.md"_qs, "hello\n");
        git({u"add"_qs, u"."_qs});
        git({u"commit"_qs, u"-q"_qs, u"-m"_qs, u"start"_qs});
        git({u"init"_qs, u"-q"_qs, u"--bare"_qs, bare.path()});
        const QString origin = u"https://github.com/"_qs + owner + u'/' + QString::fromLatin1(Repo) + u".git"_qs;
        git({u"remote"_qs, u"add"_qs, u"origin"_qs, origin});
        git({u"config"_qs, u"url."_qs + bare.path() + u".pushInsteadOf"_qs, origin});
    }

    static LocalHttpServer::Reply json(int status, const QJsonObject &body)
    {
        LocalHttpServer::Reply reply;
        reply.status = status;
        reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return reply;
    }

    int gitCalls(const QString &function = {}) const { return int(runtime.calls(u"git_ios"_qs, function).size()); }

    QString gitName = u"Ada Lovelace"_qs;
    QString gitEmail = u"ada@example.com"_qs;
    QString token = u"ghp_testtoken"_qs;
    QString apiKey = u"sk-ant-AAAA"_qs;
    QString apiBase;
    LocalHttpServer github;
    QTemporaryDir bare;
};

} // namespace vantle::test
