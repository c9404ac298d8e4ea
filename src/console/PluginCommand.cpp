#include "console/PluginCommand.h"

#include "console/ConsoleText.h"
#include "extensions/MarketplaceResolver.h"
#include "runtime/CardPage.h"

#include <QNetworkAccessManager>
#include <QStringList>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString AddUsage = ConsoleText::stepsFragment(
    u"Plugin"_qs, u"<p class='dim'>Usage: <code>/plugin marketplace add owner/repo [alias]</code></p>"_qs);
const QString InstallUsage = ConsoleText::stepsFragment(
    u"Plugin"_qs, u"<p class='dim'>Usage: <code>/plugin install &lt;name&gt;@&lt;marketplace-alias&gt;</code></p>"_qs);

} // namespace

PluginCommand::PluginCommand(GitHubHosts hosts, QString token, QList<MarketplaceRef> marketplaces)
    : m_hosts(std::move(hosts))
    , m_token(std::move(token))
    , m_marketplaces(std::move(marketplaces))
{
}

ConsoleReply PluginCommand::reply(const QString &argument)
{
    m_effects.clear();
    ConsoleReply answer = ConsoleReply::card(cardPage(run(argument)));
    answer.effects = m_effects;
    return answer;
}

QString PluginCommand::run(const QString &argument)
{
    const QStringList words = argument.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return ConsoleText::stepsFragment(
            u"Plugin"_qs, u"\n  <p class='dim'>Usage:<br>\n  <code>/plugin marketplace add &lt;owner&gt;/&lt;repo&gt; "
                          "[alias]</code><br>\n  <code>/plugin marketplace list</code><br>\n  <code>/plugin install "
                          "&lt;name&gt;@&lt;marketplace-alias&gt;</code></p>\n"_qs);
    if (words.first() == u"marketplace")
        return marketplace(words.mid(1));
    if (words.first() == u"install")
        return install(words.mid(1));
    return ConsoleText::stepsFragment(
        u"Plugin"_qs, u"<p class='dim'>Unknown subcommand \""_qs + escapeHTML(words.first())
                          + u"\". Usage: <code>/plugin install &lt;name&gt;@&lt;marketplace-alias&gt;</code> or "
                            "<code>/plugin marketplace add|list</code></p>"_qs);
}

QString PluginCommand::marketplace(const QStringList &rest)
{
    if (rest.isEmpty())
        return AddUsage;
    if (rest.first() == u"list")
        return marketplaceList();
    const QStringList words = rest.first() == u"add" ? rest.mid(1) : rest;
    const auto parsed = words.isEmpty() ? std::nullopt : RepoRef::parse(words.first(), m_hosts.webHost);
    if (!parsed)
        return AddUsage;
    const std::optional<QString> alias = words.size() > 1 ? std::optional(words.at(1)) : std::nullopt;
    m_effects.append(ConsoleEffects::RegisterMarketplace{parsed->owner, parsed->repo, alias});
    const QString shown = escapeHTML(alias && !alias->isEmpty() ? *alias : parsed->repo);
    return ConsoleText::stepsFragment(u"Marketplace registered"_qs,
                                      u"<p class='dim'>"_qs + m_hosts.webHost + u'/' + escapeHTML(parsed->owner) + u'/'
                                          + escapeHTML(parsed->repo) + u" → <code>@"_qs + shown
                                          + u"</code>. Try: <code>/plugin install &lt;name&gt;@"_qs + shown
                                          + u"</code></p>"_qs);
}

QString PluginCommand::marketplaceList() const
{
    const QList<MarketplaceRef> &marketplaces = m_marketplaces;
    if (marketplaces.isEmpty())
        return ConsoleText::stepsFragment(u"Marketplaces"_qs, u"<p class='dim'>None registered. Add one: <code>/plugin "
                                                              "marketplace add owner/repo [alias]</code></p>"_qs);
    QString rows;
    for (const MarketplaceRef &entry : marketplaces)
        rows += u"<tr><td class='cmd'>"_qs + escapeHTML(entry.alias) + u"</td><td class='desc'>"_qs + m_hosts.webHost
                + u'/' + escapeHTML(entry.owner) + u'/' + escapeHTML(entry.repo) + u"</td></tr>"_qs;
    return ConsoleText::stepsFragment(u"Marketplaces — "_qs + QString::number(marketplaces.size()),
                                      u"<table>"_qs + rows + u"</table>"_qs);
}

QString PluginCommand::install(const QStringList &rest)
{
    const QString joined = rest.join(u' ');
    const qsizetype at = joined.indexOf(u'@');
    const QString name = at < 0 ? QString() : joined.left(at).trimmed();
    const QString alias = at < 0 ? QString() : joined.mid(at + 1).trimmed();
    if (name.isEmpty() || alias.isEmpty())
        return InstallUsage;

    const std::optional<MarketplaceRef> found = MarketplaceRef::findByAlias(m_marketplaces, alias);
    QStringList registered;
    for (const MarketplaceRef &entry : m_marketplaces)
        registered.append(entry.alias);
    if (!found)
        return ConsoleText::stepsFragment(
            u"Unknown marketplace"_qs,
            u"<p class='dim'>No marketplace named \""_qs + escapeHTML(alias) + u"\". Registered: "_qs
                + escapeHTML(registered.isEmpty() ? u"none registered yet"_qs : registered.join(u", "_qs))
                + u". Add one: <code>/plugin marketplace add owner/repo "_qs + escapeHTML(alias) + u"</code></p>"_qs);

    RepoRef marketplaceRef;
    marketplaceRef.owner = found->owner;
    marketplaceRef.repo = found->repo;
    // On a worker with its own network manager, so that no other line of
    // this console runs on its thread meanwhile.
    const GitHubHosts hosts = m_hosts;
    const QString token = m_token;
    const Fetched<RepoRef, MarketplaceError> resolved
        = QtConcurrent::run([hosts, token, name, marketplaceRef] {
              QNetworkAccessManager network;
              const GitHubReader reader(network, hosts, token);
              return QCoro::waitFor(MarketplaceResolver::resolveMarketplacePlugin(reader, name, marketplaceRef));
          }).result();
    if (!resolved.ok())
        return ConsoleText::stepsFragment(u"Couldn't resolve plugin"_qs, u"<p class='dim'>"_qs
                                                                             + escapeHTML(resolved.error->description())
                                                                             + u"</p>"_qs);

    const PluginInstallRequest request{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), resolved.value,
                                       name};
    m_effects.append(ConsoleEffects::InstallPlugin{request});
    return ConsoleText::stepsFragment(u"Opening install preview"_qs,
                                      u"<p class='dim'>Resolved \""_qs + escapeHTML(name) + u"\" in @"_qs
                                          + escapeHTML(alias)
                                          + u" — review and confirm in the sheet that just opened.</p>"_qs);
}
