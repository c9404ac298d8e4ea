#include "secrets/SecretTransport.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(SecretTransportTest, a_secret_travels_only_over_https_or_plain_http_to_this_computer)
{
    const struct
    {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://relay.example", true},
        {"HTTPS://Relay.Example/path", true},
        {"https://downloads.example.com/vantleagent/downloads/pricing.json", true},
        {"http://127.0.0.1:9", true},
        {"http://127.8.9.10/", true},
        {"http://localhost:9", true},
        {"http://LOCALHOST/", true},
        {"http://[::1]:9/mcp", true},
        {"http://relay.example", false},
        {"http://10.0.0.2:9/", false},
        {"http://192.168.1.5:8765", false},
        {"http://0.0.0.0/", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://localhost.evil.example/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///tmp", false},
        {"mcp.example.com/mcp", false},
        {"", false},
        // No host: nothing says where the secret would go.
        {"https:", false},
        {"https:///path", false},
        {"http:///", false},
        // Not a valid address, whatever its host.
        {"http://127.0.0.1:99999/", false},
        {"https://relay.example:-1x/", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SecretTransport::mayCarrySecret(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
}

} // namespace
