/*
 * Checks the life of a document in the store: finding a spec by name, loading it, listing, saving
 * and reloading. openSpec() looks a name up inside the project, while load() takes a file
 * directly; both end in one open document with its file, date, title and either a tree or a
 * diagram source. A refused or failed load sets error() and leaves that document in place. Small
 * files are read at once, larger ones on a worker whose result reaches the store through the event
 * loop. File dates are set by hand, so no test has to wait for the clock.
 */
#include "design/SpecNode.h"
#include "design/UISpecFiles.h"
#include "design/UISpecFormat.h"
#include "design/UISpecStore.h"
#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {
namespace {

// The title goes in unescaped, so it must hold no quotes or backslashes.
QByteArray specTitled(const char *title)
{
    return QByteArray("{\"title\": \"") + title + "\", \"root\": {\"type\": \"vstack\"}}";
}

// `depth` stacks, each inside the one before.
QByteArray nestedSpec(int depth)
{
    // The text is level 1 and the loop adds depth - 1 stacks round it, so a depth of 3 gives two
    // stacks with the text inside.
    QByteArray tree = "{\"type\": \"text\", \"text\": \"deep\"}";
    for (int level = 1; level < depth; ++level)
        tree = "{\"type\": \"vstack\", \"children\": [" + tree + "]}";
    return "{\"root\": " + tree + "}";
}

// One stack holding `elements - 1` texts, each `text` long.
QByteArray wideSpec(int elements, int textLength = 4)
{
    const QByteArray text = "{\"type\": \"text\", \"text\": \"" + QByteArray(textLength, 'w') + "\"}";
    QByteArrayList children;
    // The stack counts as an element too, so the loop starts at 1: five elements are the stack and
    // four texts.
    for (int i = 1; i < elements; ++i)
        children.append(text);
    return "{\"root\": {\"type\": \"vstack\", \"children\": [" + children.join(", ") + "]}}";
}

// A store of its own over a temporary project that is the current one.
class UISpecStoreTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    // The store reads names relative to this root, so it is set before a test opens or saves
    // anything.
    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }

    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(project.filePath(relative)); }
    // Dates are set, not waited for.
    void setModified(const QString &relative, const QDateTime &when) const
    {
        // A file has to be open for its date to be set. ReadWrite keeps the contents, whereas
        // WriteOnly alone would empty the file.
        QFile file(project.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    static SpecNode *blank() { return new SpecNode(u"vstack"_qs, QJsonObject{{u"spacing"_qs, 12}}); }

    TempProject project;
    UISpecStore store;
};

TEST_F(UISpecStoreTest, opens_names_in_the_lookup_order)
{
    // The files are added from the last place searched to the first: screens, then the project
    // folder, then design. Each new one therefore takes over the same name, which proves the
    // order.
    project.write(u"screens/login.json"_qs, specTitled("walk"));
    EXPECT_TRUE(store.openSpec(u"login"_qs));
    EXPECT_EQ(store.title(), u"walk"_qs);
    EXPECT_EQ(store.currentFile(), u"screens/login.json"_qs);

    project.write(u"login.json"_qs, specTitled("top"));
    EXPECT_TRUE(store.openSpec(u"login"_qs));
    EXPECT_EQ(store.title(), u"top"_qs);

    project.write(u"design/login.json"_qs, specTitled("design"));
    // Set to another mode first, to show that opening a spec goes back to the canvas.
    store.setMode(DesignMode::flow);
    EXPECT_TRUE(store.openSpec(u"login.json"_qs));
    EXPECT_EQ(store.title(), u"design"_qs);
    EXPECT_EQ(store.mode(), DesignMode::canvas);

    // Three files called login.json exist by now, but a name with a slash isn't looked for in the
    // other folders.
    EXPECT_FALSE(store.openSpec(u"docs/login"_qs)) << "a path looks only there";
    project.write(u"docs/login.json"_qs, specTitled("docs"));
    EXPECT_TRUE(store.openSpec(u"docs/login"_qs));
    EXPECT_EQ(store.title(), u"docs"_qs);

    // The .json ending is recognised in lower case only, so this name gets another .json added and
    // finds nothing.
    project.write(u"design/LOGIN.JSON"_qs, specTitled("upper"));
    EXPECT_FALSE(store.openSpec(u"LOGIN.JSON"_qs)) << "looks for LOGIN.JSON.json";
    EXPECT_EQ(store.error(), std::nullopt) << "a missing spec sets no error";
}

TEST_F(UISpecStoreTest, opens_diagrams_by_extension_in_any_case)
{
    project.write(u"Flow.MMD"_qs, "graph TD; A-->B");
    ASSERT_TRUE(store.openSpec(u"Flow.MMD"_qs));

    EXPECT_EQ(store.diagramSource(), u"graph TD; A-->B"_qs);
    // A diagram has source text in place of a tree, so the two are never expected together after
    // opening one.
    EXPECT_EQ(store.root(), nullptr);
    EXPECT_EQ(store.title(), u"Flow"_qs);
    EXPECT_EQ(store.currentFile(), u"Flow.MMD"_qs);
    EXPECT_FALSE(store.canUndo());

    // A diagram that is not there says so, and the open one stays.
    EXPECT_FALSE(store.openSpec(u"gone.mmd"_qs));
    EXPECT_EQ(store.error(), u"Could not read gone.mmd."_qs);
    EXPECT_EQ(store.diagramSource(), u"graph TD; A-->B"_qs);
}

TEST_F(UISpecStoreTest, names_from_spec_content_never_open_files_outside_the_project)
{
    QTemporaryDir outside;
    const QString secret = outside.filePath(u"secret.json"_qs);
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(specTitled("outside"));
    file.close();
    // The folder must exist before a link can be made in it.
    project.mkdir(u"design"_qs);
    // The links lie inside the project and only their targets are outside, so comparing the path
    // as written isn't enough: links have to be resolved first.
    ASSERT_TRUE(QFile::link(secret, project.filePath(u"design/linked.json"_qs)));
    ASSERT_TRUE(QFile::link(outside.path(), project.filePath(u"elsewhere"_qs)));
    // Diagrams are opened by their extension, so that route needs a file of its own outside the
    // project.
    QFile::copy(secret, outside.filePath(u"flow.mmd"_qs));

    // The five names are a linked file, a relative path that climbs out, a spec and a diagram
    // through a linked folder, and an absolute path.
    for (const QString &name : {u"linked"_qs, QDir(project.path()).relativeFilePath(outside.filePath(u"secret"_qs)),
                                u"elsewhere/secret"_qs, u"elsewhere/flow.mmd"_qs, secret}) {
        EXPECT_FALSE(store.openSpec(name)) << name.toStdString();
        EXPECT_EQ(store.root(), nullptr) << name.toStdString();
    }
    EXPECT_TRUE(store.load(QUrl::fromLocalFile(secret))) << "a file the user names still loads";
}

TEST_F(UISpecStoreTest, discovery_skips_exact_folder_names_hidden_entries_and_folder_links)
{
    project.write(u"design/b.json"_qs, specTitled("b"));
    project.write(u"design/A.json"_qs, specTitled("A"));
    // Skipped folder names match by exact case, so Vendor is listed while vendor is not.
    project.write(u"Vendor/v.json"_qs, specTitled("v"));
    project.write(u"docs/flow.mmd"_qs, "graph TD");
    // This is valid JSON without any spec member, so the listing has to look into a file and not
    // only at its name.
    project.write(u"docs/notes.json"_qs, R"({"name": "x"})");
    // A folder such as node_modules is skipped at any depth, as deep/node_modules shows.
    for (const char *skipped : {"vendor/x.json", "node_modules/n.json", ".git/g.json", ".hidden/h.json",
                                "usage_logs/u.json", "__pycache__/p.json", ".vantle/s.json", "deep/node_modules/d.json",
                                ".secret.json"})
        project.write(QString::fromLatin1(skipped), specTitled("skipped"));
    // The spec in here is a proper one and its folder link isn't hidden, so only the link itself
    // can keep it out of the list.
    QTemporaryDir outside;
    QDir().mkpath(outside.filePath(u"specs"_qs));
    QFile spec(outside.filePath(u"specs/o.json"_qs));
    ASSERT_TRUE(spec.open(QIODevice::WriteOnly));
    spec.write(specTitled("o"));
    spec.close();
    ASSERT_TRUE(QFile::link(outside.filePath(u"specs"_qs), project.filePath(u"linked"_qs)));

    store.refreshAvailableSpecs(project.path());

    // Sorted by code point over the whole path: V comes before d, and A.json before b.json.
    EXPECT_EQ(store.availableSpecs(),
              (QStringList{u"Vendor/v.json"_qs, u"design/A.json"_qs, u"design/b.json"_qs, u"docs/flow.mmd"_qs}));
}

TEST_F(UISpecStoreTest, save_as_names_the_file_and_maybe_the_title)
{
    struct Case
    {
        QString startTitle;
        QString name;
        QString file;
        QString title;
    };
    // Blanks and the .json ending are taken off the name. A slash becomes a dash in the file name
    // but stays in the title. Untitled and Design are placeholders that the name replaces, while a
    // title such as Mine is kept.
    const QList<Case> cases{
        {u"Untitled"_qs, u"  login.json \t"_qs, u"design/login.json"_qs, u"login"_qs},
        {u"Design"_qs, u"flows/a"_qs, u"design/flows-a.json"_qs, u"flows/a"_qs},
        {u"Mine"_qs, u"other"_qs, u"design/other.json"_qs, u"Mine"_qs},
    };
    for (const Case &c : cases) {
        store.newScreen(blank(), std::nullopt, c.startTitle);
        EXPECT_EQ(store.saveAs(c.name), std::nullopt) << c.name.toStdString();
        EXPECT_TRUE(project.exists(c.file)) << c.file.toStdString();
        EXPECT_EQ(store.title(), c.title);
        EXPECT_EQ(store.currentFile(), c.file);
        EXPECT_FALSE(store.dirty());
        // Saving brings the list up to date without a separate refresh.
        EXPECT_TRUE(store.availableSpecs().contains(c.file));
    }
    // A document is open here, so the message comes from the blank name alone.
    EXPECT_EQ(store.saveAs(u" \t "_qs), u"Please enter a screen name."_qs);
    store.clear();
    EXPECT_EQ(store.saveAs(u"x"_qs), u"Nothing to save."_qs);
    EXPECT_EQ(store.save(), u"Nothing to save."_qs);
}

TEST_F(UISpecStoreTest, a_new_screen_lives_in_memory_until_saved)
{
    // The given name wins over the title passed last and is kept as typed, while the file is
    // placed under design.
    store.newScreen(blank(), u"login.json"_qs, u"Untitled"_qs);
    EXPECT_EQ(store.title(), u"login.json"_qs);
    EXPECT_EQ(store.currentFile(), u"design/login.json"_qs);
    EXPECT_FALSE(project.exists(u"design"_qs)) << "nothing written, no folder made";
    EXPECT_TRUE(store.dirty());
    EXPECT_TRUE(store.editing());
    ASSERT_NE(store.root(), nullptr);
    EXPECT_EQ(store.selectedID(), store.root()->id());
    const int version = store.version();

    project.write(u"design/ui.json"_qs, specTitled("old"));
    // A name of blanks counts as no name: the title argument is used and no file is set.
    store.newScreen(blank(), u"  "_qs, u"Untitled"_qs);
    EXPECT_EQ(store.title(), u"Untitled"_qs);
    EXPECT_EQ(store.currentFile(), std::nullopt);
    EXPECT_EQ(store.version(), version + 1);
    // Without a file, saving goes to design/ui.json and replaces the old spec there without an
    // error.
    EXPECT_EQ(store.save(), std::nullopt);
    EXPECT_TRUE(project.read(u"design/ui.json"_qs).contains("\"Untitled\"")) << "replaced";
}

TEST_F(UISpecStoreTest, clear_forgets_the_file_and_the_list)
{
    project.write(u"design/home.json"_qs, specTitled("Home"));
    ASSERT_TRUE(store.openSpec(u"home"_qs));
    store.refreshAvailableSpecs(project.path());
    // Clearing leaves the version alone, while a new screen raises it by one.
    const int version = store.version();

    store.clear();

    EXPECT_EQ(store.root(), nullptr);
    EXPECT_EQ(store.title(), u"Design"_qs);
    EXPECT_EQ(store.currentFile(), std::nullopt);
    EXPECT_EQ(store.lastURL(), std::nullopt);
    EXPECT_EQ(store.lastModified(), std::nullopt);
    EXPECT_TRUE(store.availableSpecs().isEmpty());
    EXPECT_EQ(store.version(), version);
    // If clear() kept the old address, this save would go over home.json. It has to land in
    // design/ui.json instead.
    store.newScreen(blank(), std::nullopt, u"Untitled"_qs);
    EXPECT_EQ(store.save(), std::nullopt);
    EXPECT_TRUE(project.read(u"design/ui.json"_qs).contains("Untitled")) << "not the file open before";
    EXPECT_TRUE(project.read(u"design/home.json"_qs).contains("Home"));
}

TEST_F(UISpecStoreTest, reloads_only_what_is_newer)
{
    // A minute in the past leaves room for a date five seconds newer and for the later save, which
    // gets the present time.
    const QDateTime written = QDateTime::currentDateTime().addSecs(-60);
    project.write(u"design/a.json"_qs, specTitled("first"));
    setModified(u"design/a.json"_qs, written);
    EXPECT_TRUE(store.reloadIfChanged(url(u"design/a.json"_qs))) << "nothing read yet";
    EXPECT_EQ(store.lastModified(), written);

    project.write(u"design/a.json"_qs, specTitled("second"));
    // The text is new but the date is put back, so the file counts as unchanged: dates are
    // compared, not contents.
    setModified(u"design/a.json"_qs, written);
    EXPECT_FALSE(store.reloadIfChanged(url(u"design/a.json"_qs))) << "same date";
    EXPECT_EQ(store.title(), u"first"_qs);

    setModified(u"design/a.json"_qs, written.addSecs(5));
    EXPECT_TRUE(store.reloadIfChanged(url(u"design/a.json"_qs)));
    EXPECT_EQ(store.title(), u"second"_qs);

    // The write gives the file a newer date. The store has to take that date over, or it would
    // reload its own save.
    EXPECT_EQ(store.save(), std::nullopt);
    EXPECT_FALSE(store.reloadIfChanged(url(u"design/a.json"_qs))) << "the store's date is the write's";
    EXPECT_FALSE(store.reloadIfChanged(url(u"design/missing.json"_qs)));
}

TEST_F(UISpecStoreTest, reloads_a_diagram_that_is_not_open_or_is_newer)
{
    const QDateTime written = QDateTime::currentDateTime().addSecs(-60);
    project.write(u"a.mmd"_qs, "graph A");
    project.write(u"b.mermaid"_qs, "graph B");
    setModified(u"a.mmd"_qs, written);
    // Both files get the same date, so b is read because it is another file and not because it is
    // newer.
    setModified(u"b.mermaid"_qs, written);

    EXPECT_TRUE(store.reloadDiagramIfChanged(url(u"a.mmd"_qs)));
    EXPECT_FALSE(store.reloadDiagramIfChanged(url(u"a.mmd"_qs))) << "open and not newer";
    EXPECT_TRUE(store.reloadDiagramIfChanged(url(u"b.mermaid"_qs))) << "another file";
    EXPECT_EQ(store.diagramSource(), u"graph B"_qs);
    EXPECT_FALSE(store.reloadDiagramIfChanged(url(u"c.mmd"_qs)));
}

TEST_F(UISpecStoreTest, reports_unreadable_specs_and_keeps_the_document)
{
    project.write(u"design/good.json"_qs, specTitled("Good"));
    project.write(u"design/bad.json"_qs, "{ not json");
    // E9 is é in Latin-1 but not valid UTF-8 here. The file thus fails while being read, before
    // any parsing, and gets the other message.
    project.write(u"design/latin.json"_qs, "{\"type\": \"text\", \"text\": \"caf\xE9\"}");
    ASSERT_TRUE(store.load(url(u"design/good.json"_qs)));

    EXPECT_FALSE(store.load(url(u"design/bad.json"_qs)));
    // The document and its file stay as they were, so a bad file costs the user nothing that is
    // open.
    EXPECT_EQ(store.error(), u"Couldn't parse the spec as JSON (check for stray text or fences)."_qs);
    EXPECT_EQ(store.title(), u"Good"_qs);
    EXPECT_EQ(store.currentFile(), u"design/good.json"_qs);

    EXPECT_FALSE(store.load(url(u"design/latin.json"_qs)));
    EXPECT_EQ(store.error(), u"Could not read latin.json."_qs);

    // A successful reading clears the error left by the one before.
    EXPECT_TRUE(store.apply(u"{\"type\": \"text\"}"_qs));
    EXPECT_EQ(store.error(), std::nullopt);
}

TEST_F(UISpecStoreTest, specs_too_deep_or_with_too_many_elements_are_refused_with_a_message)
{
    const QString tooDeep = UISpecFormat::tooDeepText();
    const QString tooMany = u"This screen has more than 5,000 elements, too many to show here."_qs;
    struct Case
    {
        const char *name;
        QByteArray spec;
        QString error; // empty: it opens
    };
    // Each limit is tried exactly at its value, which opens, and one above, which is refused. The
    // spec of 600 levels nests an object and an array per stack, 1,200 brackets deep in all; its
    // message must still speak of depth and not of bad JSON.
    const QList<Case> cases{
        {"at the depth limit", nestedSpec(UISpecFormat::MaxDepth), {}},
        {"one level deeper", nestedSpec(UISpecFormat::MaxDepth + 1), tooDeep},
        {"deeper than the JSON reader goes", nestedSpec(600), tooDeep},
        {"at the element limit", wideSpec(UISpecFormat::MaxElements), {}},
        {"one element more", wideSpec(UISpecFormat::MaxElements + 1), tooMany},
    };
    project.write(u"design/good.json"_qs, specTitled("Good"));
    for (const Case &c : cases) {
        // Loaded again for every case, because a case that opens replaces it and the refused ones
        // must find it in place.
        ASSERT_TRUE(store.load(url(u"design/good.json"_qs)));
        project.write(u"design/tested.json"_qs, c.spec);
        // A larger file would go to the worker, and load() would return before the limits were
        // checked.
        ASSERT_LT(c.spec.size(), UISpecStore::BackgroundReadBytes) << "read at once";
        const bool opened = store.load(url(u"design/tested.json"_qs));
        if (c.error.isEmpty()) {
            EXPECT_TRUE(opened) << c.name;
            EXPECT_EQ(store.error(), std::nullopt) << c.name;
            EXPECT_EQ(store.currentFile(), u"design/tested.json"_qs) << c.name;
            continue;
        }
        EXPECT_FALSE(opened) << c.name;
        EXPECT_EQ(store.error(), c.error) << c.name;
        EXPECT_EQ(store.title(), u"Good"_qs) << c.name << ": the document stays";
        EXPECT_EQ(store.currentFile(), u"design/good.json"_qs) << c.name;
        // Text given to apply() passes through no file, so the limits have to hold there as well.
        EXPECT_FALSE(store.apply(QString::fromUtf8(c.spec))) << c.name << ": text handed over directly";
        EXPECT_EQ(store.error(), c.error) << c.name;
    }
}

// A large spec is read and checked on a worker: opening only starts it, and
// the window's thread stays free until the document (or its error) arrives.
TEST_F(UISpecStoreTest, a_large_spec_is_read_and_checked_off_the_window_thread)
{
    project.write(u"design/good.json"_qs, specTitled("Good"));
    // This one breaks the element limit, at 20,000. The next stays within it with 1,000 elements
    // but is long in bytes, with 400 letters in each text, so it should open.
    project.write(u"design/huge.json"_qs, wideSpec(20000, 24));
    project.write(u"design/long.json"_qs, wideSpec(1000, 400));
    ASSERT_GT(project.read(u"design/long.json"_qs).size(), UISpecStore::BackgroundReadBytes);
    ASSERT_TRUE(store.openSpec(u"good"_qs));
    int loadingChanges = 0;
    QObject counting; // the store outlives the test body
    // Passing counting as the context ends the connection when that object goes, before the
    // counter it writes to.
    QObject::connect(&store, &UISpecStore::loadingChanged, &counting, [&] { ++loadingChanges; });

    // True means only that the reading has started; whether it worked shows in error() once
    // loading() is false.
    EXPECT_TRUE(store.openSpec(u"huge"_qs));
    EXPECT_TRUE(store.loading());
    EXPECT_EQ(store.title(), u"Good"_qs) << "nothing read on the calling thread";
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(store.error(), u"This screen has more than 5,000 elements, too many to show here."_qs);
    EXPECT_EQ(store.currentFile(), u"design/good.json"_qs);

    EXPECT_TRUE(store.openSpec(u"long"_qs));
    EXPECT_TRUE(store.loading());
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(store.error(), std::nullopt);
    EXPECT_EQ(store.currentFile(), u"design/long.json"_qs);
    ASSERT_TRUE(store.root());
    // The stack is one of the 1,000 elements, which leaves 999 children.
    EXPECT_EQ(store.root()->children().size(), 999);
    // Two readings so far, and each one switches loading on and off.
    EXPECT_EQ(loadingChanges, 4);

    // A document opened meanwhile wins over a reading still under way.
    EXPECT_TRUE(store.openSpec(u"huge"_qs));
    // The small file is read at once, which also ends the loading state of the reading it
    // overtakes.
    EXPECT_TRUE(store.openSpec(u"good"_qs));
    EXPECT_FALSE(store.loading());
    // The worker has handed its result over once the pool is idle.
    QThreadPool::globalInstance()->waitForDone();
    // Delivers the worker's queued result to this thread. Without it the checks below would pass
    // merely because the late result hadn't arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.currentFile(), u"design/good.json"_qs);
    EXPECT_EQ(store.error(), std::nullopt);
}

TEST_F(UISpecStoreTest, never_saves_a_screen_over_a_diagram)
{
    project.write(u"flow.mmd"_qs, "graph TD");
    ASSERT_TRUE(store.openSpec(u"flow.mmd"_qs));
    // A tree read while the diagram's file is the one to save to.
    ASSERT_TRUE(store.apply(u"{\"type\": \"text\"}"_qs));

    EXPECT_EQ(store.save(), u"Can't save a screen over a diagram file."_qs);
    EXPECT_EQ(project.read(u"flow.mmd"_qs), QByteArray("graph TD"));
}

TEST_F(UISpecStoreTest, a_failed_write_reports_and_changes_nothing)
{
    store.newScreen(blank(), std::nullopt, u"Untitled"_qs);
    // The folder doesn't exist and write() doesn't create it, which makes the write fail on any
    // system.
    const auto error = store.write(*store.root(), url(u"no/such/folder/x.json"_qs));

    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    // The file and the dirty mark may change only after a write has worked; otherwise unsaved
    // changes would look saved.
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.currentFile(), std::nullopt);
}

} // namespace
} // namespace vantle::test
