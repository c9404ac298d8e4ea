#include "settings/SettingsDestinations.h"

#include "settings/SettingsStatusText.h"

QString settingsPageTitle(SettingsPageId page)
{
    switch (page) {
    case SettingsPageId::profile:
        return QStringLiteral("Profile");
    case SettingsPageId::aiModel:
        return QStringLiteral("AI Model");
    case SettingsPageId::behaviour:
        return QStringLiteral("Agent Behaviour");
    case SettingsPageId::connections:
        return QStringLiteral("Connections");
    case SettingsPageId::appearance:
        return QStringLiteral("Appearance");
    case SettingsPageId::general:
        return QStringLiteral("General");
    case SettingsPageId::usage:
        return QStringLiteral("Usage Report");
    case SettingsPageId::diagnostics:
        return QStringLiteral("Diagnostics");
    case SettingsPageId::about:
        return QStringLiteral("About & Legal");
    case SettingsPageId::plugins:
        return QStringLiteral("Plugins");
    case SettingsPageId::browserGuardrails:
        return QStringLiteral("Browser Guardrails");
    case SettingsPageId::skills:
        return QStringLiteral("Skills");
    case SettingsPageId::remoteLaptop:
        return QStringLiteral("Remote (laptop)");
    case SettingsPageId::mcp:
        return QStringLiteral("Connections (MCP)");
    case SettingsPageId::sshHosts:
        return QStringLiteral("Remote Hosts (SSH)");
    case SettingsPageId::onDeviceModels:
        return QStringLiteral("On-Device Models");
    case SettingsPageId::logs:
        return QStringLiteral("Logs");
    case SettingsPageId::privacyPolicy:
        return QStringLiteral("Privacy Policy");
    case SettingsPageId::termsOfUse:
        return QStringLiteral("Terms of Use");
    case SettingsPageId::aboutApp:
        return QStringLiteral("About");
    case SettingsPageId::softwareUpdate:
        return QStringLiteral("Software Update");
    case SettingsPageId::hooks:
        return QStringLiteral("Hooks");
    case SettingsPageId::customAgents:
        return QStringLiteral("Custom Agents");
    case SettingsPageId::slashCommands:
        return QStringLiteral("Slash Commands");
    }
    return {};
}

void SettingsDestinations::setPage(SettingsPageId page, PageFactory factory)
{
    m_pages.insert(page, std::move(factory));
}

SettingsDestinations::PageFactory SettingsDestinations::page(SettingsPageId page) const
{
    return m_pages.value(page);
}

void SettingsDestinations::setStatus(SettingsPageId page, Status status)
{
    m_statuses.insert(page, std::move(status));
}

SettingsDestinations::Status SettingsDestinations::status(SettingsPageId page) const
{
    if (auto found = m_statuses.find(page); found != m_statuses.end() && found->text)
        return *found;
    // No store yet: what an empty one would say.
    QString empty;
    switch (page) {
    case SettingsPageId::remoteLaptop:
        empty = SettingsStatusText::remoteLaptop(SettingsStatusText::RemoteMethod::none, std::nullopt, false);
        break;
    case SettingsPageId::mcp:
        empty = SettingsStatusText::enabledServers(0);
        break;
    case SettingsPageId::sshHosts:
        empty = SettingsStatusText::enabledHosts(0);
        break;
    default:
        empty = SettingsStatusText::skillCount(0);
        break;
    }
    return {[empty] { return empty; }, [] { return false; }, {}};
}

void SettingsDestinations::addSection(SettingsSectionSlot slot, PageFactory factory)
{
    m_sections[slot].append(std::move(factory));
}

QList<SettingsDestinations::PageFactory> SettingsDestinations::sections(SettingsSectionSlot slot) const
{
    return m_sections.value(slot);
}

void SettingsDestinations::setHelpPage(std::function<QString(const QString &)> html)
{
    m_helpPage = std::move(html);
}

QString SettingsDestinations::helpPage(const QString &topic) const
{
    if (m_helpPage)
        return m_helpPage(topic);
    const QString name = topic == QLatin1String("mlx") ? QStringLiteral("MLX-LM") : QStringLiteral("Ollama");
    return QStringLiteral("<!doctype html><html><body><h1>%1</h1>"
                          "<p>Run the %1 server on this computer or another one you can reach, then enter its "
                          "address in the %1 server URL field of the AI Model page.</p></body></html>")
        .arg(name);
}
