/*
 * Fills the shared list row with one SSH host's data and adds what that row lacks, a shield for a
 * pinned key and the endpoint line. The row keeps its own copy of the host, and the base row's
 * signals go out again with that copy or its id. Nothing here changes the host, so a new state
 * needs a new row.
 */
#include "bridges-screen/SSHHostRow.h"

#include "chrome/SymbolIcons.h"

#include <QLabel>

namespace {

SettingsListRow::Parts sshRowParts()
{
    return {QStringLiteral("sshHostRow"),   QStringLiteral("hostAlias"),  QStringLiteral("authBadge"),
            QStringLiteral("hostEndpoint"), QStringLiteral("secretMark"), SSHHostRow::tr("A secret is saved"),
            QStringLiteral("hostRowMenu"),  QStringLiteral("deleteHost")};
}

} // namespace

SSHHostRow::SSHHostRow(const SSHHostConfig &host, QWidget *parent)
    : SettingsListRow(sshRowParts(), host.alias, host.usesKey() ? QStringLiteral("key") : QStringLiteral("password"),
                      host.hasSecret, host.enabled, parent)
    , m_host(host)
{
    m_shield = new QLabel(this);
    m_shield->setObjectName(QStringLiteral("pinnedShield"));
    m_shield->setToolTip(tr("Host key pinned"));
    m_shield->setVisible(!host.knownHostKey.isEmpty());
    addNameMark(m_shield);
    connect(this, &SettingsListRow::opened, this, [this] { emit openRequested(m_host); });
    connect(this, &SettingsListRow::deleted, this, [this] { emit deleteRequested(m_host); });
    connect(this, &SettingsListRow::enabledSwitched, this, [this](bool on) { emit enabledToggled(m_host.id, on); });
    setSecondLine(host.endpoint());
    paintSymbols();
}

bool SSHHostRow::showsShield() const
{
    // isHidden() reads the row's own setting, so the answer holds even before the window is shown.
    return !m_shield->isHidden();
}

void SSHHostRow::paintSymbols()
{
    SettingsListRow::paintSymbols();
    // The shield is null until the constructor body makes it.
    if (m_shield)
        m_shield->setPixmap(SymbolIcons::pixmap(QStringLiteral("checkmark.shield.fill"), QColor(0x34, 0xC7, 0x59), 12,
                                                devicePixelRatioF()));
}
