/*
 * Checks the toolbar's texts, its provider symbol and its account menu without opening a window.
 * The text functions are called directly, while the status view and the menu button are built on
 * stores made for the test and then asked for what they would show. Settings are changed under a
 * living status view, so it has to follow them.
 */
#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "app/AccountMenuButton.h"
#include "app/ProviderStatusView.h"
#include "app/ToolbarStatusText.h"
#include "chrome/SymbolIcons.h"
#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "theme/ThemeStore.h"
#include "support/TestSettings.h"
#include "support/TestTheme.h"

#include <QKeySequence>
#include <QMenu>

#include <gtest/gtest.h>

TEST(ToolbarStatusTest, token_counts_costs_and_the_decision_model_line)
{
    EXPECT_EQ(ToolbarStatusText::tokens(0), QStringLiteral("0 tok"));
    EXPECT_EQ(ToolbarStatusText::tokens(999), QStringLiteral("999 tok"));
    // Thousands keep one decimal and millions two: 1234 becomes 1.2k, 2'500'000 becomes 2.50M.
    EXPECT_EQ(ToolbarStatusText::tokens(1234), QStringLiteral("1.2k tok"));
    EXPECT_EQ(ToolbarStatusText::tokens(2'500'000), QStringLiteral("2.50M tok"));
    EXPECT_EQ(ToolbarStatusText::cost(0), QStringLiteral("$0.0000"));
    // Without tokens there is no line at all, even at a cost of 0.5. With tokens, a cost as small
    // as 0.00005 is left out, while 0.0123 is shown with four decimals.
    EXPECT_EQ(ToolbarStatusText::uxoLine(0, 0.5), std::nullopt);
    EXPECT_EQ(ToolbarStatusText::uxoLine(300, 0.00005), QStringLiteral("uxo 300"));
    EXPECT_EQ(ToolbarStatusText::uxoLine(300, 0.0123), QStringLiteral("uxo 300 · $0.0123"));
    EXPECT_EQ(ToolbarStatusText::sessionLine(1234, 0.01), QStringLiteral("1.2k tok · $0.0100 this session"));
    // Signed out, the address is ignored; signed in without one, a general word stands in.
    EXPECT_EQ(ToolbarStatusText::accountTitle(false, QStringLiteral("a@b")), QStringLiteral("Sign In"));
    EXPECT_EQ(ToolbarStatusText::accountTitle(true, std::nullopt), QStringLiteral("Account"));
    EXPECT_EQ(ToolbarStatusText::accountTitle(true, QStringLiteral("a@b")), QStringLiteral("a@b"));
}

TEST(ToolbarStatusTest, the_triangle_shows_for_a_provider_that_is_not_ready)
{
    vantle::test::TestTheme themeStore;
    vantle::test::TestSettings stored;
    SettingsStore &settings = stored.settings;
    const Provider before = settings.provider();
    ProviderStatusView status(settings, themeStore);
    struct Case
    {
        Provider provider;
        QString ollamaBase;
        QString symbol;
    } cases[] = {
        {Provider::edge, {}, QStringLiteral("cpu")},
        {Provider::ollama, QStringLiteral("  "), QStringLiteral("exclamationmark.triangle.fill")},
        {Provider::ollama, QStringLiteral("http://127.0.0.1:11434"), QStringLiteral("cpu")},
        {Provider::deepseek, {}, QStringLiteral("exclamationmark.triangle.fill")},
    };
    // One view serves all the cases, so each symbol must come from the settings just written. An
    // Ollama address of two blanks counts as none.
    for (const Case &c : cases) {
        settings.setOllamaBaseURL(c.ollamaBase);
        settings.setProvider(c.provider);
        EXPECT_EQ(status.symbolName(), c.symbol) << rawValue(c.provider).toStdString();
    }
    settings.setOllamaBaseURL({});
    settings.setProvider(before);
}

TEST(ToolbarStatusTest, the_account_menu_lists_what_a_guest_can_do)
{
    AccountScope accountScope;
    AccountStore account{accountScope};
    account.reloadForTesting();
    int profiles = 0;
    UsageStore usage{accountScope};
    // Only the first callback does something, counting its calls; the other three are empty, so
    // the test triggers no item but the profile one.
    AccountMenuButton button(account, usage, AccountMenuButton::Actions{[&] { ++profiles; }, {}, {}, {}});
    EXPECT_EQ(button.text(), QStringLiteral("Sign In"));
    // As the menu draws them: "&" marks a mnemonic and "&&" is one "&".
    const auto shown = [](QString text) {
        // The doubled sign is parked as \x01 while single ones are removed: "Account && Profile…"
        // ends as "Account & Profile…".
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(u'&');
        return text.replace(u'\x01', u'&');
    };
    QStringList texts;
    for (QAction *action : button.accountMenu()->actions()) {
        texts.append(action->isSeparator() && action->text().isEmpty() ? QStringLiteral("—")
                                                                        : shown(action->text()));
        // No item may claim a letter as its mnemonic, which a lone "&" before a letter would do.
        EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << action->text().toStdString();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Not signed in"), QStringLiteral("Account & Profile…"),
                                  QStringLiteral("Settings"), QStringLiteral("—"),
                                  QStringLiteral("Sign In / Create Account")}));
    // Every item carries its symbol.
    for (QAction *action : button.accountMenu()->actions()) {
        if (!action->isSeparator())
            EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    }
    // Index 1 is the profile item, after the "Not signed in" line; a new entry above it would
    // shift this.
    button.accountMenu()->actions().at(1)->trigger();
    EXPECT_EQ(profiles, 1);
}

// The guest's menu has four items besides its separator, fewer than the six names here, so the
// test above cannot reach every symbol. This one asks the icon set by name.
TEST(ToolbarStatusTest, every_account_menu_symbol_is_in_the_icon_set)
{
    for (const char *name : {"circlebadge.2", "scope", "person.crop.circle", "gearshape",
                             "rectangle.portrait.and.arrow.right", "person.crop.circle.badge.plus"})
        EXPECT_TRUE(SymbolIcons::has(QString::fromLatin1(name))) << name;
}
