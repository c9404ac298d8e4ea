/*
 * Checks how the store edits a tree and keeps its undo history. A test loads a tree with open(),
 * changes it through the store, then compares the flattened texts, the selection and the two
 * stacks. Attribute edits run together into a burst, which ends when its timer fires or when
 * pause() makes it expire at once. checkpoint() holds the state a later step goes back to, and it
 * moves on when a burst ends. Restoring a snapshot builds new nodes, so ids and pointers taken
 * earlier no longer fit.
 */
#include "design/EditBurstTimer.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {
namespace {

// The closure holds its own QString copies, so it doesn't depend on the char pointers staying
// alive. Each call gives a new node, which lets one maker serve several additions.
UISpecStore::NodeMaker maker(const char *type, const char *text = "new")
{
    return [type = QString::fromUtf8(type), text = QString::fromUtf8(text)] {
        return new SpecNode(type, QJsonObject{{u"text"_qs, text}});
    };
}

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The texts of a tree, parent first, to compare shapes in one line.
QStringList texts(const SpecNode *node)
{
    // A store without a tree compares as an empty list.
    if (!node)
        return {};
    // A node without text still adds an empty string, so the number of entries stays the number of
    // nodes.
    QStringList out{node->props().value(u"text"_qs).toString()};
    for (const SpecNode *child : node->children())
        out += texts(child);
    return out;
}

// Covers the whole subtree, so that an empty intersection of two sets proves no node is shared.
// The node must not be null.
QSet<QUuid> ids(const SpecNode *node)
{
    QSet<QUuid> out{node->id()};
    for (const SpecNode *child : node->children())
        out += ids(child);
    return out;
}

// A store of its own over a temporary project, its bursts ended by hand.
class SpecEditingTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    // Runs once the members are built, so the temporary folder exists although it is declared
    // after projectStore.
    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }

    void open(const char *tree)
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(store.apply(QString::fromUtf8(tree)));
    }
    // Needs a root and an index in range. Fetch the pointer again after an undo or a restore.
    SpecNode *child(int index) const { return store.root()->children().at(index); }
    // One attribute edit as an inspector makes it.
    void edit(const QString &text)
    {
        // props() is changed as a copy and set back whole. noteEdit() comes after the change and
        // gets no old value, so the state to go back to has to come from the checkpoint taken
        // before.
        QJsonObject props = store.root()->props();
        props.insert(u"text"_qs, text);
        store.root()->setProps(props);
        store.noteEdit();
    }
    void pause() { store.editBurstTimer().expireNow(); }
    QString rootText() const { return store.root()->props().value(u"text"_qs).toString(); }

    TempProject project;
    UISpecStore store;
};

TEST_F(SpecEditingTest, add_places_the_new_node_by_the_kind_of_selection)
{
    struct Row
    {
        const char *name;
        const char *tree;
        int selected; // child index, -1 the root, -2 nothing
        QStringList expected;
    };
    const char *twoChildren = R"({"text":"r","children":[{"type":"text","text":"a"},{"type":"%1","text":"b"}]})";
    auto tree = [&](const char *kind) { return QString::fromUtf8(twoChildren).arg(QString::fromUtf8(kind)).toUtf8(); };
    // The arrays get names because the rows keep bare pointers into them; temporaries would be
    // gone before the loop reads them.
    const QByteArray hstack = tree("HStack"), section = tree("section"), container = tree("container");
    // texts() flattens the tree, so "last inside b" and "right after b" read the same here. The
    // check after the loop tells them apart for the hstack.
    const Row rows[] = {
        {"text selected: right after it", hstack.constData(), 0, {u"r"_qs, u"a"_qs, u"new"_qs, u"b"_qs}},
        {"hstack in any case: last inside it", hstack.constData(), 1, {u"r"_qs, u"a"_qs, u"b"_qs, u"new"_qs}},
        {"section is no container", section.constData(), 1, {u"r"_qs, u"a"_qs, u"b"_qs, u"new"_qs}},
        {"container is no container", container.constData(), 1, {u"r"_qs, u"a"_qs, u"b"_qs, u"new"_qs}},
        {"nothing selected: last in the root", hstack.constData(), -2, {u"r"_qs, u"a"_qs, u"b"_qs, u"new"_qs}},
        {"a text root selected: into its children", R"({"type":"text","text":"r"})", -1, {u"r"_qs, u"new"_qs}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        open(row.tree);
        if (row.selected == -1)
            store.setSelectedID(store.root()->id());
        else if (row.selected >= 0)
            store.setSelectedID(child(row.selected)->id());
        store.addNode(maker("text"));
        EXPECT_EQ(texts(store.root()), row.expected);
        ASSERT_TRUE(store.selectedNode());
        EXPECT_EQ(store.selectedNode()->props().value(u"text"_qs).toString(), u"new"_qs);
        EXPECT_TRUE(store.dirty());
    }
    // Where the appended node went for the hstack: inside b, not beside it.
    open(hstack.constData());
    store.setSelectedID(child(1)->id());
    store.addNode(maker("text"));
    EXPECT_EQ(child(1)->children().size(), 1);

    // With no tree at all, the added node becomes the root itself.
    store.clear();
    store.addNode(maker("vstack", "first"));
    ASSERT_TRUE(store.root());
    EXPECT_EQ(store.selectedID(), store.root()->id());
    EXPECT_EQ(store.canUndo(), false); // no checkpoint before the first node
}

TEST_F(SpecEditingTest, duplicate_inserts_a_fresh_copy_after_the_original)
{
    open(R"({"text":"r","children":[{"type":"card","text":"a","children":[{"type":"text","text":"x"}]},
                                    {"type":"text","text":"b"}]})");
    const QUuid original = child(0)->id();
    store.duplicateNode(original);
    EXPECT_EQ(texts(store.root()), (QStringList{u"r"_qs, u"a"_qs, u"x"_qs, u"a"_qs, u"x"_qs, u"b"_qs}));
    EXPECT_EQ(store.selectedID(), child(1)->id());
    // The written form carries no ids, so a copy equals its original in JSON while each of its
    // nodes, the nested x included, has an id of its own.
    EXPECT_EQ(child(1)->toJSON(), child(0)->toJSON());
    EXPECT_TRUE((ids(child(1)) & ids(child(0))).isEmpty());

    // The root has no place for a sibling and the random id matches no node. Neither call may
    // leave an undo step behind.
    const int undoSteps = int(store.undoStack().size());
    store.duplicateNode(store.root()->id());
    store.duplicateNode(QUuid::createUuid());
    EXPECT_EQ(store.root()->children().size(), 3);
    EXPECT_EQ(store.undoStack().size(), undoSteps);
}

TEST_F(SpecEditingTest, delete_selects_the_parent_and_the_root_leaves_nothing)
{
    open(R"({"text":"r","children":[{"type":"text","text":"a"},{"type":"text","text":"b"}]})");
    // An unknown id must not mark the document as changed.
    store.deleteNode(QUuid::createUuid());
    EXPECT_FALSE(store.dirty());
    store.deleteNode(child(0)->id());
    EXPECT_EQ(texts(store.root()), (QStringList{u"r"_qs, u"b"_qs}));
    EXPECT_EQ(store.selectedID(), store.root()->id());

    store.deleteNode(store.root()->id());
    EXPECT_EQ(store.root(), nullptr);
    EXPECT_EQ(store.selectedID(), std::nullopt);
    EXPECT_EQ(store.selectedNode(), nullptr);
    EXPECT_EQ(store.save(), QString::fromUtf8(UISpecStore::NothingToSaveText));
}

TEST_F(SpecEditingTest, moves_swap_with_the_sibling_offset_places_away)
{
    open(R"({"text":"r","children":[{"type":"text","text":"a"},{"type":"text","text":"b"},{"type":"text","text":"c"}]})");
    const QUuid first = child(0)->id();
    // Another node than the moved one is selected, to show that a move leaves the selection alone.
    store.setSelectedID(child(2)->id());
    // From place 0, offset -1 lands before the first child and offset 3 lands past the last place,
    // 2. The root has no siblings to swap with.
    EXPECT_FALSE(store.canMoveNode(first, -1));
    store.moveNode(first, -1);
    EXPECT_FALSE(store.dirty());
    EXPECT_FALSE(store.canMoveNode(first, 3));
    EXPECT_FALSE(store.canMoveNode(store.root()->id(), 1));

    EXPECT_TRUE(store.canMoveNode(first, 2));
    const QUuid selected = *store.selectedID();
    // A swap of places 0 and 2 turns a, b, c into c, b, a; shifting the others along would give b,
    // c, a.
    store.moveNode(first, 2);
    EXPECT_EQ(texts(store.root()), (QStringList{u"r"_qs, u"c"_qs, u"b"_qs, u"a"_qs}));
    EXPECT_EQ(store.selectedID(), selected);
    store.moveNode(first, -1);
    EXPECT_EQ(texts(store.root()), (QStringList{u"r"_qs, u"c"_qs, u"a"_qs, u"b"_qs}));
    EXPECT_TRUE(store.dirty());
}

TEST_F(SpecEditingTest, one_burst_of_edits_is_one_undo_step)
{
    open(R"({"text":"before"})");
    for (int index = 1; index <= 100; ++index)
        edit(QString::number(index));
    EXPECT_TRUE(store.editBurstPending());
    // The step is pushed when the burst starts, not when it ends, so it is there while the burst
    // is pending.
    EXPECT_EQ(store.undoStack().size(), 1);
    // Undo before the burst settled still goes back over all of it.
    store.undo();
    EXPECT_EQ(rootText(), u"before"_qs);
    EXPECT_FALSE(store.editBurstPending());
    EXPECT_FALSE(store.canUndo());
    // Redo comes back to 100, so the undo kept the latest state of the unfinished burst.
    store.redo();
    EXPECT_EQ(rootText(), u"100"_qs);
    EXPECT_TRUE(store.canUndo());
    EXPECT_FALSE(store.canRedo());
    store.undo();
    EXPECT_EQ(rootText(), u"before"_qs);
}

TEST_F(SpecEditingTest, the_history_keeps_fifty_steps)
{
    open(R"({"text":"0"})");
    // The bursts push the states 0 to 59. Only the newest fifty stay, 10 to 59, so undoing
    // everything stops at 10.
    for (int burst = 1; burst <= 60; ++burst) {
        edit(QString::number(burst));
        pause();
    }
    EXPECT_EQ(store.undoStack().size(), UISpecStore::UndoLimit);
    while (store.canUndo())
        store.undo();
    EXPECT_EQ(rootText(), u"10"_qs);
    EXPECT_EQ(store.redoStack().size(), UISpecStore::UndoLimit);
}

TEST_F(SpecEditingTest, an_edit_after_undo_empties_redo)
{
    open(R"({"text":"a"})");
    edit(u"b"_qs);
    pause();
    store.undo();
    ASSERT_TRUE(store.canRedo());
    // Redo empties with the edit itself, without waiting for the burst to end. The undo had taken
    // the step for b away, so the new edit makes the count 1 again.
    edit(u"c"_qs);
    EXPECT_FALSE(store.canRedo());
    EXPECT_EQ(store.undoStack().size(), 1);
}

TEST_F(SpecEditingTest, edits_without_a_checkpoint_push_nothing)
{
    // There was no state before the first node, so there is nothing to go back to. The pause that
    // follows ends the burst, which gives later steps a checkpoint.
    store.appendNode(maker("vstack", "first"), nullptr);
    EXPECT_FALSE(store.canUndo());
    pause();

    store.deleteNode(store.root()->id());
    pause();
    // Deleting the root leaves no tree to snapshot. The next node therefore pushes no step, and
    // one undo goes past the empty state straight to "first".
    ASSERT_EQ(store.checkpoint(), std::nullopt);
    const qsizetype steps = store.undoStack().size();
    store.addNode(maker("text", "again"));
    EXPECT_EQ(store.undoStack().size(), steps);
    store.undo();
    EXPECT_EQ(texts(store.root()), (QStringList{u"first"_qs}));
}

TEST_F(SpecEditingTest, a_restore_makes_new_nodes_with_no_selection_and_dirty)
{
    open(R"({"text":"a","children":[{"type":"text","text":"x"}]})");
    const QSet<QUuid> before = ids(store.root());
    const QJsonObject snapshot = store.root()->toJSON();
    // Leaves a burst pending, which the restore has to end; otherwise it would settle later on top
    // of the restored tree.
    edit(u"b"_qs);
    store.setSelectedID(child(0)->id());
    const int version = store.version();
    ASSERT_TRUE(store.editBurstPending());
    store.restoreSnapshot(snapshot);
    EXPECT_FALSE(store.editBurstPending());
    EXPECT_EQ(store.root()->toJSON(), snapshot);
    EXPECT_TRUE((ids(store.root()) & before).isEmpty());
    EXPECT_EQ(store.selectedID(), std::nullopt);
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.version(), version + 1);
    EXPECT_EQ(store.checkpoint(), snapshot);

    edit(u"c"_qs);
    store.resetHistory();
    EXPECT_FALSE(store.editBurstPending());
}

TEST_F(SpecEditingTest, the_burst_ends_on_its_own_and_never_outlives_its_store)
{
    open(R"({"text":"a"})");
    edit(u"b"_qs);
    ASSERT_TRUE(waitUntil([&] { return !store.editBurstPending(); }));
    // The real timer ran here, and the checkpoint moved to the edited state. The type is in it
    // because a node read without one is written as a vstack.
    EXPECT_EQ(store.checkpoint(), json(R"({"type":"vstack","text":"b"})"));

    auto gone = std::make_unique<UISpecStore>();
    ASSERT_TRUE(gone->apply(u"{\"text\":\"a\"}"_qs));
    gone->root()->setProps(json(R"({"text":"z"})"));
    gone->noteEdit();
    // A QPointer turns null when its object is destroyed, so this shows that the timer dies with
    // the store and can't fire into it afterwards.
    QPointer<EditBurstTimer> timer(&gone->editBurstTimer());
    gone.reset();
    EXPECT_TRUE(timer.isNull());
}

} // namespace
} // namespace vantle::test
