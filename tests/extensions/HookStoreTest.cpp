/*
 * These tests check that hooks survive the trip through JSON and that the store keeps its list in
 * step with the saved value of the active account scope. Most of them build an AccountScope, then
 * a HookStore on it, act on the store and compare its list with the raw JSON read back from the
 * scoped defaults. Order matters where a test plants raw bytes: the scope must exist first, and
 * the store is built only afterwards, because it picks up the saved value on construction. Entries
 * that can't be decoded have to outlive a save.
 */
#include "extensions/HookStore.h"

#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "support/Wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

// The id comes from Hook::made(), so two calls with the same name still give separate hooks to
// upsert.
Hook hook(const QString &name, HookEvent event = HookEvent::afterAgentReply, bool enabled = true)
{
    Hook made = Hook::made();
    made.name = name;
    made.prompt = name + u" prompt"_qs;
    made.event = event;
    made.enabled = enabled;
    return made;
}

// Writes raw bytes past the store, which lets a test plant entries that HookStore itself would not
// produce.
void storeList(const QByteArray &json)
{
    scopedDefaults().setValue(QString::fromLatin1(HookStore::kList), json);
}

// Text that doesn't parse, or isn't an array, comes back as an empty array, so a damaged save
// shows up as a wrong size and not as a crash.
QJsonArray storedHooks()
{
    return QJsonDocument::fromJson(scopedDefaults().value(QString::fromLatin1(HookStore::kList)).toByteArray()).array();
}

TEST(HookTest, decoding_fills_defaults_and_refuses_wrong_types_and_unknown_events)
{
    const auto bare = Hook::fromJson(QJsonObject{});
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->event, HookEvent::afterAgentReply);
    EXPECT_TRUE(bare->enabled);
    EXPECT_EQ(bare->id, bare->id.toUpper());
    EXPECT_NE(Hook::fromJson(QJsonObject{})->id, bare->id) << "a missing id is a fresh one at every load";
    // A JSON null for "enabled" counts as absent, not as a wrong type.
    EXPECT_EQ(Hook::fromJson(QJsonObject{{u"event"_qs, u"session_start"_qs}, {u"enabled"_qs, QJsonValue()}})->event,
              HookEvent::sessionStart);

    // Event names are matched with case, so "Session_Start" is refused although "session_start" is
    // valid. The number 1 is no substitute for true.
    for (const QJsonObject &bad :
         {QJsonObject{{u"event"_qs, u"Session_Start"_qs}}, QJsonObject{{u"event"_qs, u"on_save"_qs}},
          QJsonObject{{u"enabled"_qs, 1}}, QJsonObject{{u"name"_qs, true}}, QJsonObject{{u"prompt"_qs, QJsonArray{}}}})
        EXPECT_FALSE(Hook::fromJson(bad).has_value()) << QJsonDocument(bad).toJson().toStdString();

    const Hook original = hook(u"lint"_qs, HookEvent::sessionStart, false);
    EXPECT_EQ(Hook::fromJson(original.toJson()), original);
    EXPECT_EQ(hookEventLabel(HookEvent::afterAgentReply), u"After agent reply"_qs);
    EXPECT_EQ(hookEventLabel(HookEvent::sessionStart), u"At session start"_qs);
}

TEST(HookStoreTest, upsert_set_enabled_and_remove_keep_the_order)
{
    AccountScope accountScope;
    HookStore store{accountScope};
    EXPECT_TRUE(store.hooks().isEmpty());
    Hook first = hook(u"first"_qs);
    store.upsert(first);
    store.upsert(hook(u"second"_qs, HookEvent::sessionStart));
    // The twin shares the first hook's id. It has to go in through setHooks, since upsert would
    // replace the first hook instead of adding a third.
    Hook twin = first;
    twin.name = u"twin"_qs;
    store.setHooks(store.hooks() << twin);

    first.prompt = u"edited"_qs;
    first.enabled = false;
    store.upsert(first);
    ASSERT_EQ(store.hooks().size(), 3);
    EXPECT_EQ(store.hooks().at(0), first) << "replaced in place, flag included";
    EXPECT_EQ(store.hooks().at(2).name, u"twin"_qs) << "only the first of an id is replaced";

    QSignalSpy changed(&store, &HookStore::hooksChanged);
    // An unknown id changes nothing, so no signal may be sent.
    store.setEnabled(u"NO-SUCH-ID"_qs, false);
    EXPECT_EQ(changed.count(), 0);
    store.setEnabled(first.id, true);
    EXPECT_TRUE(store.hooks().at(0).enabled);

    EXPECT_EQ(HookStore(accountScope).hooks(), store.hooks()) << "saved as it stands";
    // Unlike upsert, remove takes out every hook with the id: first and twin both go, and three
    // hooks become one.
    store.remove(first.id);
    ASSERT_EQ(store.hooks().size(), 1);
    EXPECT_EQ(store.hooks().first().name, u"second"_qs);
    EXPECT_EQ(storedHooks().size(), 1);
}

TEST(HookStoreTest, enabled_hooks_of_an_event_are_read_from_another_thread_in_a_copy_of_the_list)
{
    AccountScope accountScope;
    HookStore store{accountScope};
    store.upsert(hook(u"a"_qs));
    store.upsert(hook(u"off"_qs, HookEvent::afterAgentReply, false));
    store.upsert(hook(u"start"_qs, HookEvent::sessionStart));
    store.upsert(hook(u"b"_qs));

    // The worker fills this by reference, so it must outlive the thread and is read only once the
    // thread has finished.
    QList<Hook> read;
    // The console reads the copy its line was sent with.
    const QList<Hook> taken = store.hooks();
    QThread *worker = QThread::create([&] { read = Hook::enabledOf(taken, HookEvent::afterAgentReply); });
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
    delete worker;
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.at(0).name, u"a"_qs);
    EXPECT_EQ(read.at(1).name, u"b"_qs);
}

TEST(HookStoreTest, a_bad_entry_is_skipped_and_written_back_unchanged)
{
    AccountScope accountScope;
    const QJsonArray stored{QJsonObject{{u"name"_qs, u"good"_qs}, {u"prompt"_qs, u"p"_qs}},
                            QJsonObject{{u"name"_qs, u"future"_qs}, {u"event"_qs, u"on_commit"_qs}},
                            QJsonObject{{u"enabled"_qs, u"yes"_qs}}};
    storeList(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    HookStore store{accountScope};
    ASSERT_EQ(store.hooks().size(), 1);
    EXPECT_EQ(store.hooks().first().name, u"good"_qs);
    store.upsert(hook(u"added"_qs));
    const QJsonArray written = storedHooks();
    // Four entries: the good one, the added one, and the two that could not be decoded.
    ASSERT_EQ(written.size(), 4);
    EXPECT_TRUE(written.contains(stored[1]));
    EXPECT_TRUE(written.contains(stored[2]));
}

TEST(HookStoreTest, a_stored_value_that_is_no_list_is_set_aside_before_a_save)
{
    AccountScope accountScope;
    const QByteArray broken = "[{\"name\": ";
    storeList(broken);
    HookStore store{accountScope};
    EXPECT_TRUE(store.hooks().isEmpty());
    store.upsert(hook(u"fresh"_qs));
    EXPECT_EQ(scopedDefaults().value(QString::fromLatin1(HookStore::kListSetAside)).toByteArray(), broken);
    EXPECT_EQ(storedHooks().size(), 1);
}

TEST(HookStoreTest, a_scope_switch_swaps_the_list_and_later_saves_go_to_the_new_scope)
{
    AccountScope accountScope;
    HookStore store{accountScope};
    store.upsert(hook(u"guest"_qs));
    QSignalSpy changed(&store, &HookStore::hooksChanged);
    setActiveAccountScope(accountScope, u"acct-hooks"_qs);
    // The store reloads in answer to the switch, so the test waits for its signal before reading
    // the list.
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_TRUE(store.hooks().isEmpty());
    store.upsert(hook(u"account"_qs));
    EXPECT_EQ(storedHooks().size(), 1);
    setActiveAccountScope(accountScope, {});
    // Waits on the content, because the signal count is already above zero. Finding only the guest
    // hook also shows that the account's save did not reach the guest list.
    ASSERT_TRUE(waitUntil([&] { return store.hooks().size() == 1 && store.hooks().first().name == u"guest"; }));
}

} // namespace
} // namespace vantle::test
