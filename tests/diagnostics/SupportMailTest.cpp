/*
 * Checks the mailto links built for support mail and the two settings behind them. A link takes
 * its recipient from the stored address, while subject and body are encoded so that their text
 * stays inside its own field. The stored address and help page are checked each time they are
 * read, and a value that doesn't pass gives way to the default. The last test changes the stored
 * settings and sets the defaults again at its end.
 */
#include "config/SettingsStore.h"
#include "diagnostics/LegalDocument.h"
#include "diagnostics/SupportMail.h"
#include "support/TestSettings.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

TEST(SupportMail, subject_and_body_are_encoded_whole_with_crlf_line_breaks)
{
    // The input mixes a bare \n with \r\n. Both must come out as one %0D%0A, so an existing \r is
    // not doubled. The % in the text becomes %25 and can't be taken for the start of an escape.
    const auto url = supportMailURL(QStringLiteral("[VantleAgent bug] Crash & burn?"),
                                    QStringLiteral("Line one\nLine two: 100% = done\r\nthird"));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url->path(), SupportMail::address());
    EXPECT_EQ(url->toEncoded(), "mailto:" + SupportMail::address().toUtf8()
                                    + "?subject=%5BVantleAgent%20bug%5D%20Crash%20%26%20burn%3F"
                                      "&body=Line%20one%0D%0ALine%20two%3A%20100%25%20%3D%20done%0D%0Athird");
}

TEST(SupportMail, no_text_can_add_a_recipient_or_a_header)
{
    const auto url = supportMailURL(QStringLiteral("hi&cc=evil@example.org"),
                                    QStringLiteral("x\r\nBcc: evil@example.org&bcc=evil@example.org#frag"));
    ASSERT_TRUE(url.has_value());
    const QUrlQuery query(*url);
    // The link is split the way a mail program would do it. An & left unencoded would show up as a
    // third item named cc or bcc, and a bare # would cut off the body and fill the fragment.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).first, QStringLiteral("subject"));
    EXPECT_EQ(items.at(0).second, QStringLiteral("hi&cc=evil@example.org"));
    EXPECT_EQ(items.at(1).first, QStringLiteral("body"));
    EXPECT_EQ(items.at(1).second, QStringLiteral("x\r\nBcc: evil@example.org&bcc=evil@example.org#frag"));
    EXPECT_TRUE(url->fragment().isEmpty());
}

TEST(SupportMail, both_addresses_are_settings_and_a_value_that_is_no_plain_address_reads_as_the_default)
{
    vantle::test::TestSettings stored;
    SettingsStore &settings = stored.settings;
    const QString defaultMail = QString::fromLatin1(SettingsStore::DefaultSupportEmail);
    const QUrl defaultHelp(QString::fromLatin1(SettingsStore::DefaultHelpCenterURL));
    EXPECT_EQ(SupportMail::address(), QStringLiteral("support@vantleagent.app"));
    EXPECT_EQ(SupportMail::helpCenter(), QUrl(QStringLiteral("https://vantle.dev/help")));

    // Blanks around an address are trimmed. A ? would start a query inside the link and a comma
    // would add a second recipient, so such values are dropped whole and not cut down to their
    // valid part.
    const struct
    {
        const char *stored;
        QString address;
    } mails[] = {
        {" help@example.org ", QStringLiteral("help@example.org")},
        {"", defaultMail},
        {"help@example.org?cc=evil@example.org", defaultMail},
        {"help@example.org,evil@example.org", defaultMail},
        {"two words@example.org", defaultMail},
        {"no-at-sign.example.org", defaultMail},
    };
    for (const auto &mail : mails) {
        settings.setSupportEmail(QString::fromUtf8(mail.stored));
        EXPECT_EQ(SupportMail::address(), mail.address) << mail.stored;
    }
    // Both https and http to this computer are accepted. Another scheme, a missing scheme or an
    // empty value falls back to the default page.
    const struct
    {
        const char *stored;
        QUrl page;
    } pages[] = {
        {"https://help.example.org/faq", QUrl(QStringLiteral("https://help.example.org/faq"))},
        {"http://127.0.0.1:8080/help", QUrl(QStringLiteral("http://127.0.0.1:8080/help"))},
        {"ftp://help.example.org", defaultHelp},
        {"help.example.org", defaultHelp},
        {"", defaultHelp},
    };
    for (const auto &page : pages) {
        settings.setHelpCenterURL(QString::fromUtf8(page.stored));
        EXPECT_EQ(SupportMail::helpCenter(), page.page) << page.stored;
    }

    // Every mail and the legal documents' closing line take the stored address.
    settings.setSupportEmail(QStringLiteral("help@example.org"));
    const auto url = supportMailURL(QStringLiteral("s"), QStringLiteral("b"));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->path(), QStringLiteral("help@example.org"));
    EXPECT_EQ(Legal::supportEmail(), QStringLiteral("help@example.org"));

    // The readers take no settings object, so the values written above are replaced before the
    // test ends.
    settings.setSupportEmail(defaultMail);
    settings.setHelpCenterURL(defaultHelp.toString());
}

} // namespace
} // namespace vantle::test
