/*
 * Checks the short status texts shown beside settings rows, using tables of inputs and expected
 * strings. The text functions take plain values, so no store or window is needed. The last test
 * asks an empty set of destinations for the same texts and expects what a zero count or a missing
 * connection would give.
 */
#include "settings/SettingsDestinations.h"
#include "settings/SettingsStatusText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// Inside the namespace rather than a using-directive: the laptop's own
// RemoteMethod, included beside these tests, stays unambiguous.
namespace SettingsStatusText {

TEST(SettingsStatusText, counts_read_as_the_list_shows_them)
{
    struct Case
    {
        QString actual;
        const char *expected;
    };
    // The actual texts are computed while the table is built. Hosts have a singular, "1 host"
    // against "2 hosts", while "active" stays the same for any count. Costs keep four decimals, so
    // 1.5 reads "$1.5000".
    const Case cases[] = {
        {enabledServers(0), "Off"},
        {enabledServers(1), "1 active"},
        {enabledServers(2), "2 active"},
        {enabledHosts(0), "None"},
        {enabledHosts(1), "1 host"},
        {enabledHosts(2), "2 hosts"},
        {skillCount(0), "None"},
        {skillCount(3), "3"},
        {runningCost(0), "$0.0000"},
        {runningCost(1.5), "$1.5000"},
        {themeName(AppTheme::light), "Daylight"},
        {themeName(AppTheme::contrast), "High Contrast"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

TEST(SettingsStatusText, remote_laptop_follows_the_connection_method)
{
    struct Case
    {
        RemoteMethod method;
        std::optional<QString> hostName;
        bool signedIn;
        const char *expected;
    };
    // The method is decided first. With relay or direct, a host name is shown if there is one,
    // else "Connected", even when signed out in the direct case. The sign-in matters in the rows
    // with no method.
    const Case cases[] = {
        {RemoteMethod::relay, QStringLiteral("Studio"), true, "Studio"},
        {RemoteMethod::relay, std::nullopt, true, "Connected"},
        {RemoteMethod::direct, std::nullopt, false, "Connected"},
        {RemoteMethod::none, std::nullopt, true, "Pick host"},
        {RemoteMethod::none, std::nullopt, false, "Off"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(remoteLaptop(c.method, c.hostName, c.signedIn), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(SettingsStatusText, the_account_name_is_the_signed_in_email)
{
    struct Case
    {
        bool signedIn;
        std::optional<QString> email;
        const char *expected;
    };
    // Being signed out wins over a known email. While signed in, an empty email counts the same as
    // a missing one and both read "Account".
    const Case cases[] = {
        {true, QStringLiteral("ann@example.org"), "ann@example.org"},
        {true, std::nullopt, "Account"},
        {true, QString(), "Account"},
        {false, QStringLiteral("ann@example.org"), "Guest"},
        {false, std::nullopt, "Guest"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accountName(c.signedIn, c.email), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(SettingsDestinations, a_status_without_its_store_reads_as_an_empty_store)
{
    SettingsDestinations destinations;
    EXPECT_EQ(destinations.status(SettingsPageId::remoteLaptop).text(), QStringLiteral("Off"));
    EXPECT_EQ(destinations.status(SettingsPageId::mcp).text(), QStringLiteral("Off"));
    EXPECT_EQ(destinations.status(SettingsPageId::sshHosts).text(), QStringLiteral("None"));
    EXPECT_EQ(destinations.status(SettingsPageId::skills).text(), QStringLiteral("None"));
    // A page nobody supplied comes back as an empty function, which tests as false.
    EXPECT_FALSE(destinations.page(SettingsPageId::aiModel));
}

} // namespace SettingsStatusText
