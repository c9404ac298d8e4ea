// The on-device model pages in the program's own window: Settings →
// Connections → On-Device Models → Download models, against a loopback
// download host, Hugging Face API and file host.
#include "InAppTest.h"
#include "app/ContentView.h"

#include "app/MacRootView.h"
#include "app/MainWindowViews.h"
#include "theme/ThemeStore.h"
#include "ondevice-screen/EdgeDownloadView.h"
#include "ondevice-screen/EdgeModelCard.h"
#include "ondevice-screen/EdgeSettingsView.h"
#include "ondevice/EdgeModelCatalog.h"
#include "ondevice/EdgeModelDownloader.h"
#include "ondevice/EdgeModelPresets.h"
#include "ondevice/EdgeServer.h"
#include "ondevice/EdgeSettingsModel.h"
#include "ondevice/HuggingFaceClient.h"
#include "support/ModelFileHost.h"
#include "support/gguf/TinyGguf.h"
#include "support/Screenshot.h"
#include "ondevice/ProcessorName.h"
#include "platform/UserDefaults.h"
#include "settings/AIModelPage.h"
#include "chrome/SecretField.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsRow.h"
#include "chrome/SettingsSwitch.h"
#include "settings/SettingsView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

#include <memory>

namespace vantle::test {

namespace {

// A list with one entry, in the form the preset fetch expects. The id also names the file on disk,
// loopback-tiny.gguf, and approxBytes equals the size of the sample served. toEncoded()
// percent-encodes the address, so it cannot break out of the JSON string.
QByteArray presetList(const QUrl &file)
{
    return R"({"version":1,"models":[{"id":"loopback-tiny","displayName":"Loopback Tiny","url":")" + file.toEncoded()
           + R"(","approxBytes":120000,"blurb":"A small file from this computer."}]})";
}

// Matches the whole text of a label, not a part of it. Visibility is judged relative to root, so a
// label in a hidden section does not count, while root itself need not be on screen.
bool labelShows(const QWidget *root, const QString &text)
{
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    }
    return false;
}

// Points the preset list and the Hugging Face API at one loopback server and the model file at
// another, so the tests can script both and read back the requests they received.
class OnDeviceModelsInApp : public InAppTest
{
protected:
    void SetUp() override
    {
        InAppTest::SetUp();
        EdgeModelPresets::reloadForTesting();
        // A fatal failure here skips the test body but still runs TearDown, which therefore has to
        // cope with an application that was never made.
        ASSERT_TRUE(api.listen());
        ASSERT_TRUE(files.isListening());
        api.setResponder([](const LocalHttpServer::Request &request) -> LocalHttpServer::Reply {
            // The repository is whatever follows the prefix: "/api/models/Qwen/Some-GGUF" is
            // answered with the id "Qwen/Some-GGUF". The 1500 downloads appear on the card as
            // "1.5K", and "gated":"auto" as "auto-accept license".
            const QByteArray repo = request.path.mid(QByteArray("/api/models/").size());
            return {200, R"({"id":")" + repo + R"(","downloads":1500,"likes":42,"gated":"auto",
                             "lastModified":"2025-01-02T03:04:05.000Z","pipeline_tag":"text-generation",
                             "library_name":"gguf"})"};
        });
        // Built after the file host is known to listen, because the list carries that host's
        // address.
        api.setRoute("GET", EdgeModelPresets::RemoteListPath, {200, presetList(files.url(u"/files/tiny.gguf"_qs))});
        files.addFile("/files/tiny.gguf", ModelFileHost::sample(120000));
        // Both keys are written before a test opens the window, so the application's requests go
        // to the loopback server from the start.
        UserDefaults::standard().setValue(QLatin1String(HuggingFaceClient::BaseKey), api.url().toString());
        UserDefaults::standard().setValue(QLatin1String(EdgeModelPresets::DownloadHostKey), api.url().toString());
    }
    void TearDown() override
    {
        // The downloader belongs to the application, so this cleanup must come before the base
        // TearDown. A cancelled download can leave resume data without a finished model, hence
        // both calls; otherwise a later test could resume instead of starting from the first byte.
        if (app) {
            app->services().modelDownloader().deleteModel(u"loopback-tiny"_qs);
            app->services().modelDownloader().discardResumeData(u"loopback-tiny"_qs);
        }
        ThemeStore(beforeApp.scope).setTheme(AppTheme::matrix);
        appSettings().setAutocompleteEnabled(false);
        InAppTest::TearDown();
        EdgeModelPresets::reloadForTesting();
    }

    // Settings → Connections → On-Device Models, by clicks.
    EdgeSettingsView *openPage()
    {
        if (!openWindow())
            return nullptr;
        MacRootView *root = window->contentView()->rootView();
        QTest::mouseClick(root->findChild<QToolButton *>(u"rail:settings"_qs), Qt::LeftButton);
        // Kept in the member because screenshot() and the test bodies go on using it after this
        // method returns.
        settings = qobject_cast<SettingsView *>(root->currentContent());
        if (!settings)
            return nullptr;
        // The On-Device Models row is reached through Connections, so that page is opened first
        // and the row looked up only afterwards. A null result at any step is passed to the
        // caller, which asserts on it.
        settings->row(SettingsPageId::connections)->click();
        SettingsRow *row = settings->row(SettingsPageId::onDeviceModels);
        if (!row)
            return nullptr;
        row->click();
        return qobject_cast<EdgeSettingsView *>(settings->currentPage());
    }

    // Saves one picture per theme, and does nothing when no screenshot folder is set. It needs the
    // window and settings from openPage(), and it leaves the matrix theme on. Changing the theme
    // rebuilds the download cards, so card pointers held by the caller must be fetched again
    // afterwards.
    void screenshot(const QString &name)
    {
        if (screenshotFolder().isEmpty())
            return;
        for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
            app->theme().setTheme(look);
            // On the download page, waits for the queued rebuild to finish; any other page
            // satisfies the condition at once.
            waitUntil([&] {
                auto *downloads = qobject_cast<EdgeDownloadView *>(settings->currentPage());
                return !downloads || !downloads->isRebuildQueued();
            });
            // Posted layout requests first, so the picture shows the settled page.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(saveScreenshot(*window, u"%1-%2"_qs.arg(name, rawValue(look))));
        }
        app->theme().setTheme(AppTheme::matrix);
    }

    LocalHttpServer api;
    ModelFileHost files{QHostAddress(u"127.0.0.2"_qs)};
    // Borrowed from the window's widget tree; it is valid only while the window lives and must not
    // be deleted here.
    SettingsView *settings = nullptr;
};

} // namespace

TEST_F(OnDeviceModelsInApp, the_settings_page_shows_its_sections_and_the_download_page_runs_a_download)
{
    EdgeSettingsView *page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(settings->currentTitle(), u"On-Device Models"_qs);
    // No model is installed yet, so there is nothing to pick for autocomplete and the section
    // stays hidden.
    EXPECT_TRUE(page->autocompleteSection()->isHidden());
    EXPECT_EQ(page->findChild<SettingsRow *>(u"chipRow"_qs)->status(), processorName());
    EXPECT_TRUE(labelShows(page, u"Experimental"_qs));
    screenshot(u"ondevice-settings"_qs);

    page->downloadRow()->click();
    EXPECT_EQ(settings->currentTitle(), u"Download Models"_qs);
    auto *downloads = qobject_cast<EdgeDownloadView *>(settings->currentPage());
    ASSERT_NE(downloads, nullptr);
    // Waits for the fetched list to arrive and for no rebuild to be pending. A card taken earlier
    // could be replaced by the rebuild and leave a dangling pointer.
    ASSERT_TRUE(waitUntil(
        [&] {
            return downloads->isRefreshed() && !downloads->isRebuildQueued() && downloads->card(u"loopback-tiny"_qs);
        },
        15000));
    QStringList ids;
    for (EdgeModelCard *card : downloads->cards())
        ids.append(card->preset().id);
    // The order matters as well as the content: the built-in presets come first and the entry from
    // the fetched list follows them.
    EXPECT_EQ(ids, (QStringList{u"gemma"_qs, u"gemma-litertlm"_qs, u"qwen"_qs, u"qwen-mini"_qs, u"loopback-tiny"_qs}));

    // Live details from the loopback API; the file host is no Hugging Face.
    EdgeModelCard *qwen = downloads->card(u"qwen"_qs);
    ASSERT_TRUE(waitUntil([&] { return labelShows(qwen, u"1.5K"_qs); }, 15000));
    EXPECT_TRUE(labelShows(qwen, u"auto-accept license"_qs));
    EXPECT_EQ(qwen->repoID(), u"Qwen/Qwen2.5-Coder-3B-Instruct-GGUF"_qs);
    screenshot(u"ondevice-downloads"_qs);
    // A theme change draws the cards anew.
    ASSERT_TRUE(waitUntil([&] { return !downloads->isRebuildQueued(); }));
    // Looked up only now, after the rebuild caused by the screenshots; the qwen pointer from
    // before must not be used any more.
    EdgeModelCard *tiny = downloads->card(u"loopback-tiny"_qs);
    EXPECT_TRUE(labelShows(tiny, u"Custom host — no live HF metadata."_qs));
    EXPECT_FALSE(tiny->titleLink());

    // Download with a moving percentage, cancel half-way, resume, installed.
    files.stallNextAfter(60000);
    tiny->downloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tiny->percentLabel()->text() == u"50%"_qs; }, 15000))
        << tiny->percentLabel()->text().toStdString() << " requests " << files.requests().size() << " error "
        << app->services().modelDownloader().error().value(u"loopback-tiny"_qs).toStdString() << " progress "
        << app->services().modelDownloader().progress().value(u"loopback-tiny"_qs, -1);
    EXPECT_EQ(tiny->action(), EdgeModelCard::Action::downloading);
    tiny->cancelButton()->click();
    // Checked without waiting: cancelling has to move the card to paused within the click itself.
    ASSERT_EQ(tiny->action(), EdgeModelCard::Action::paused);
    EXPECT_TRUE(tiny->resumeButton()->isVisibleTo(downloads));
    tiny->resumeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tiny->action() == EdgeModelCard::Action::installed; }, 15000));
    // Byte ranges count from zero, so with bytes 0 to 59999 already kept the resumed request
    // starts at 60000. A download begun afresh would lack this header value.
    EXPECT_EQ(files.requests().last().headers.value("range"), "bytes=60000-");
    EXPECT_TRUE(labelShows(tiny, u"Installed"_qs));
    // The count is awaited separately, as it may be updated later than the card's own state.
    ASSERT_TRUE(waitUntil([&] { return downloads->installedCount()->text() == u"1 on device"_qs; }));

    // Removed: the row goes and the card offers Download again.
    auto *remove = downloads->findChild<QWidget *>(u"installedModel:loopback-tiny"_qs)
                       ->findChild<QToolButton *>(u"removeModel"_qs);
    remove->click();
    // The same card object is watched through removal: it changes its action in place and is not
    // replaced.
    ASSERT_TRUE(waitUntil([&] { return tiny->action() == EdgeModelCard::Action::download; }));
    EXPECT_FALSE(QFile::exists(app->services().modelDownloader().modelsFolder() + u"/loopback-tiny.gguf"_qs));
    ASSERT_TRUE(waitUntil([&] { return downloads->installedCount()->text().isEmpty(); }));

    // The three messages of the custom link.
    downloads->customURLToggle()->click();
    // Each link fails a different check. The first has an upper-case scheme, which is not accepted
    // as a web link. The second ends in .bin, not .gguf. The third passes both, but its name
    // decodes to a lone check mark, which leaves nothing usable for a file name.
    const struct
    {
        QString link;
        const char *message;
    } links[] = {
        {u"HTTPS://example.com/m.gguf"_qs, EdgeSettingsModel::NotWebLink},
        {u"https://example.com/m.bin"_qs, EdgeSettingsModel::NotModelFile},
        {u"https://127.0.0.2:9/files/%E2%9C%93.gguf"_qs, EdgeSettingsModel::NoFileName},
    };
    for (const auto &link : links) {
        // Cleared first, or the next link would be typed onto the end of the previous one.
        downloads->customURLField()->clear();
        QTest::keyClicks(downloads->customURLField(), link.link);
        downloads->customURLButton()->click();
        EXPECT_EQ(downloads->customURLError()->text(), QString::fromUtf8(link.message)) << link.link.toStdString();
        EXPECT_TRUE(downloads->customURLError()->isVisibleTo(downloads));
    }
}

TEST_F(OnDeviceModelsInApp, the_autocomplete_picker_shows_with_a_model_and_follows_the_switch)
{
    // The file is in place before the page opens, so the page finds an installed model when it is
    // built. Sample bytes are enough, as the test checks the listing and the switch and not what
    // the model generates.
    QDir().mkpath(EdgeModelFolders::standard().models);
    QFile model(EdgeModelFolders::standard().models + u"/loopback-tiny.gguf"_qs);
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.write(ModelFileHost::sample(4096));
    model.close();

    EdgeSettingsView *page = openPage();
    ASSERT_NE(page, nullptr);

    EXPECT_FALSE(page->autocompleteSection()->isHidden());
    QComboBox *picker = page->autocompletePicker();
    // The section shows as soon as a model exists, but the picker stays disabled until the switch
    // is on.
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_EQ(picker->itemText(0), u"None — disable"_qs);
    // Entry 0 is the choice of no model, so installed models start at index 1. Their item data is
    // the id, which is the file name without .gguf.
    EXPECT_EQ(picker->itemData(1).toString(), u"loopback-tiny"_qs);
    page->autocompleteSwitch()->click();
    EXPECT_TRUE(appSettings().autocompleteEnabled());
    EXPECT_TRUE(picker->isEnabled());
}

// The AI Model page stays open under the download pages its link leads to:
// back on it, the model just downloaded is in its Model list.
TEST_F(OnDeviceModelsInApp, the_ai_model_page_follows_a_download_made_from_its_link)
{
    // Starts without a remembered on-device model, so a choice left by another test cannot affect
    // the empty list expected below.
    UserDefaults::standard().remove(u"settings.model.edge"_qs);
    // A guard instead of closing statements, because a failed ASSERT returns early. It runs before
    // TearDown, while the application's settings still exist.
    const auto restore = qScopeGuard([this] {
        appSettings().selectProvider(Provider::claude);
        UserDefaults::standard().remove(u"settings.model.edge"_qs);
    });
    ASSERT_NE(openWindow(), nullptr);
    MacRootView *root = window->contentView()->rootView();
    QTest::mouseClick(root->findChild<QToolButton *>(u"rail:settings"_qs), Qt::LeftButton);
    settings = qobject_cast<SettingsView *>(root->currentContent());
    ASSERT_NE(settings, nullptr);
    settings->row(SettingsPageId::aiModel)->click();
    auto *page = qobject_cast<AIModelPage *>(settings->currentPage());
    ASSERT_NE(page, nullptr);
    auto *providers = page->findChild<QComboBox *>(u"providerPicker"_qs);
    const int edge = providers->findData(u"edge"_qs);
    // Required before the loop below: with an index of -1 the current index would never match and
    // the loop would not end.
    ASSERT_GE(edge, 0);
    providers->setFocus();
    // Arrow keys move the selection as a user would, one row per press. From row 0 to row 3 that
    // is three presses of Down, and the providers in between are selected on the way.
    while (providers->currentIndex() != edge)
        QTest::keyClick(providers, providers->currentIndex() < edge ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(appSettings().provider(), Provider::edge);
    auto *models = page->findChild<QComboBox *>(u"modelPicker"_qs);
    ASSERT_EQ(models->count(), 0);
    const SettingsFormSection *section = nullptr;
    // Climbs from the model picker through its parents to the nearest enclosing form section,
    // whose footer explains the state of the list.
    for (const QObject *o = models; o && !section; o = o->parent())
        section = qobject_cast<const SettingsFormSection *>(o);
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->footer().startsWith(u"No on-device model is on this computer yet"_qs));
    for (const char *cloudOnly : {"fetchRow", "thinkingRow", "tokenSaverRow", "customModelSection"})
        EXPECT_FALSE(page->findChild<QWidget *>(QLatin1String(cloudOnly))->isVisibleTo(page)) << cloudOnly;

    page->findChild<QPushButton *>(u"onDeviceModelsLink"_qs)->click();
    auto *onDevice = qobject_cast<EdgeSettingsView *>(settings->currentPage());
    ASSERT_NE(onDevice, nullptr);
    onDevice->downloadRow()->click();
    auto *downloads = qobject_cast<EdgeDownloadView *>(settings->currentPage());
    ASSERT_NE(downloads, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            return downloads->isRefreshed() && !downloads->isRebuildQueued() && downloads->card(u"loopback-tiny"_qs);
        },
        15000));
    EdgeModelCard *tiny = downloads->card(u"loopback-tiny"_qs);
    tiny->downloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tiny->action() == EdgeModelCard::Action::installed; }, 15000));

    // Two steps back: from the downloads to the on-device page, then to the AI Model page.
    settings->backButton()->click();
    settings->backButton()->click();
    // The same object must come back, not a new page; the models and section pointers taken
    // earlier depend on it.
    ASSERT_EQ(settings->currentPage(), page);
    ASSERT_EQ(models->count(), 1);
    EXPECT_EQ(models->itemData(0).toString(), u"loopback-tiny"_qs);
    // The footer has changed along with the list, without the page being opened anew.
    EXPECT_TRUE(section->footer().startsWith(u"The Model list holds the models downloaded"_qs));
}

TEST_F(OnDeviceModelsInApp, the_ai_model_page_picks_a_downloaded_model_and_keeps_the_hugging_face_token)
{
    QDir().mkpath(EdgeModelFolders::standard().models);
    // A real, loadable model this time, since the host has to load it below; filler bytes would
    // not do.
    TinyGguf model;
    ASSERT_TRUE(model.write(EdgeModelFolders::standard().models + u"/loopback-tiny.gguf"_qs));
    // The fixture's server may still answer after the test body: the list is shared, not borrowed.
    const auto bearers = std::make_shared<QList<QByteArray>>();
    // Replaces the fixture's responder before the window opens, so no model request goes
    // unrecorded. Only requests below /api/models/ are noted, and one without a token adds an
    // empty entry.
    api.setResponder([bearers](const LocalHttpServer::Request &request) -> LocalHttpServer::Reply {
        if (request.path.startsWith("/api/models/"))
            bearers->append(request.headers.value("authorization"));
        return {200, R"({"id":"x","downloads":7})"};
    });
    ASSERT_NE(openWindow(), nullptr);
    MacRootView *root = window->contentView()->rootView();
    QTest::mouseClick(root->findChild<QToolButton *>(u"rail:settings"_qs), Qt::LeftButton);
    settings = qobject_cast<SettingsView *>(root->currentContent());
    ASSERT_NE(settings, nullptr);
    settings->row(SettingsPageId::aiModel)->click();
    auto *page = qobject_cast<AIModelPage *>(settings->currentPage());
    ASSERT_NE(page, nullptr);

    // The on-device provider, as a user picks it.
    auto *providers = page->findChild<QComboBox *>(u"providerPicker"_qs);
    const int edge = providers->findData(u"edge"_qs);
    ASSERT_GE(edge, 0);
    providers->setFocus();
    while (providers->currentIndex() != edge)
        QTest::keyClick(providers, providers->currentIndex() < edge ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(appSettings().provider(), Provider::edge);
    // Nobody picked a model: choosing the provider also chose the one that is installed.
    EXPECT_EQ(appSettings().model(), u"loopback-tiny"_qs);
    // The file name must match and the load must be over, so a load still in progress does not
    // pass.
    ASSERT_TRUE(waitUntil(
        [&] { return app->edgeServer().loadedModelName() == u"loopback-tiny"_qs && !app->edgeServer().isLoading(); },
        30000));

    // Its key is the token the Hugging Face requests carry.
    QLineEdit *key = page->findChild<SecretField *>(u"apiKeyField"_qs)->lineEdit();
    QTest::keyClicks(key, u"hf_loopback_token"_qs);
    page->findChild<QPushButton *>(u"saveKey"_qs)->click();
    // Saved on a worker: the token is in once the write has answered.
    EXPECT_TRUE(waitUntil([] { return HuggingFaceClient::token() == u"hf_loopback_token"_qs; }, 15000));

    page->findChild<QPushButton *>(u"onDeviceModelsLink"_qs)->click();
    auto *onDevice = qobject_cast<EdgeSettingsView *>(settings->currentPage());
    ASSERT_NE(onDevice, nullptr);
    onDevice->downloadRow()->click();
    // Opening the download page is what makes the cards ask the API for their details.
    ASSERT_TRUE(waitUntil([&] { return !bearers->isEmpty(); }, 15000));
    // The very first recorded request must carry the token, so this also shows that no model
    // details were asked for before it was saved.
    EXPECT_EQ(bearers->first(), "Bearer hf_loopback_token");

    // An empty key clears the token saved above. The provider then moves off edge before the
    // remembered model is removed.
    appSettings().setAPIKey(QString(), Provider::edge);
    appSettings().selectProvider(Provider::claude);
    UserDefaults::standard().remove(u"settings.model.edge"_qs);
    app->services().modelDownloader().deleteModel(u"loopback-tiny"_qs);
}

} // namespace vantle::test
