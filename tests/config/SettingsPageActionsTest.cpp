/*
 * Drives the settings page's state object through its signals and getters: two independent "saved"
 * confirmations that reset themselves after a delay, and help flags that signal only real changes.
 * The resets need a running event loop, so the test waits with waitUntil instead of sleeping.
 */
#include "config/SettingsPageActions.h"

#include "support/Wait.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using vantle::test::waitUntil;

TEST(SettingsPageActionsTest, a_confirmation_takes_itself_back_from_the_first_save_and_leaves_the_other_key_alone)
{
    SettingsPageActions actions;
    QSignalSpy savedSpy(&actions, &SettingsPageActions::savedChanged);
    QElapsedTimer sinceFirstSave;
    sinceFirstSave.start();

    actions.confirmKeySaved();
    EXPECT_TRUE(actions.saved());
    EXPECT_FALSE(actions.uxoSaved()) << "the decision-model key's label is not touched";
    actions.confirmKeySaved(); // a second save before the first reset: no reset is cancelled

    ASSERT_TRUE(waitUntil([&] { return !actions.saved(); }, 10000));
    // The clock starts before the first confirmation, and the 50 ms of slack allows for a timer
    // that fires slightly early.
    EXPECT_GE(sinceFirstSave.elapsed(), SettingsPageActions::KeyConfirmationMs - 50);
    EXPECT_EQ(savedSpy.count(), 2) << "set once, reset once";

    actions.confirmUxoKeySaved();
    EXPECT_TRUE(actions.uxoSaved());
    EXPECT_FALSE(actions.saved());
    ASSERT_TRUE(waitUntil([&] { return !actions.uxoSaved(); }, 10000));
}

TEST(SettingsPageActionsTest, help_flags_announce_only_changes)
{
    SettingsPageActions actions;
    QSignalSpy ollama(&actions, &SettingsPageActions::showOllamaHelpChanged);
    actions.setShowOllamaHelp(true);
    actions.setShowOllamaHelp(true);
    actions.setShowMLXHelp(false);
    EXPECT_TRUE(actions.showOllamaHelp());
    EXPECT_FALSE(actions.showMLXHelp());
    // Setting true twice is one change, so the count is 1; going back to false makes it 2.
    EXPECT_EQ(ollama.count(), 1);
    actions.setShowOllamaHelp(false);
    EXPECT_EQ(ollama.count(), 2);
}
