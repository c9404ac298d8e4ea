/*
 * Runs model downloads from start to end against a local file host and checks the files, progress,
 * errors and requests that result. The fixture points the download base address at that host and
 * gives the downloader a folder inside a temporary directory. A start sends a request whose bytes
 * gather in a .part file, which becomes the installed file under the preset's id. A pause leaves
 * the part and a stored blob, from which the next start asks for the rest. Tests set the host's
 * behaviour before the start, then wait for an end state before they check.
 */
#include "support/ModelFileHost.h"

#include "config/Provider.h"
#include "config/SettingsStore.h"
#include "ondevice/EdgeModelDownloader.h"
#include "ondevice/EdgeModelPresets.h"
#include "ondevice/EdgeModelTransfer.h"
#include "ondevice/HuggingFaceClient.h"
#include "platform/UserDefaults.h"
#include "support/Wait.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/SettingsKeychain.h"
#include "support/SlowKeychainInUse.h"
#include "support/SlowSecretService.h"
#include "support/TestSettings.h"
#include "support/WindowGapProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// A file that can't be opened gives an empty array, so comparing the result with a non-empty body
// also proves that the file exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT needs a void function and leaves just this helper: after a failed open the calling
// test goes on, with the failure recorded. QFile makes no missing folders, so the target folder
// must exist first.
void writeFile(const QString &path, const QByteArray &body)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
}

class DownloaderTest : public ::testing::Test
{
protected:
    // Declared ahead of the downloader, which is built on stored.defaults. Members are destroyed
    // in reverse order, so these settings outlive it.
    vantle::test::TestSettings stored;

    // The order counts: the host must be listening before its address is stored, and the folder
    // path must be set before the downloader is built from it. If an ASSERT fails here, gtest
    // skips the test body but still runs TearDown, where resetting an empty pointer does no harm.
    void SetUp() override
    {
        EdgeModelPresets::reloadForTesting();
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(host.isListening());
        // The file host stands in for Hugging Face.
        UserDefaults::standard().setValue(QLatin1String(HuggingFaceClient::BaseKey), host.url({}).toString());
        models = root.filePath(u"models"_qs);
        downloader = std::make_unique<EdgeModelDownloader>(stored.defaults, models);
    }
    void TearDown() override
    {
        // The downloader goes while the host, the folder and the settings still exist. The key is
        // then blanked so that a token stored by one test isn't left for the next.
        downloader.reset();
        stored.settings.setAPIKey(QString(), Provider::edge);
    }

    // A preset whose size is about that of the largest file these tests serve.
    EdgeModelPreset preset(const QString &id, const QString &path, qint64 approxBytes = 300000) const
    {
        EdgeModelPreset p;
        p.id = id;
        p.displayName = id;
        p.url = host.url(path);
        p.approxBytes = approxBytes;
        return p;
    }

    // Installed, or ended with no progress left. A progress of 1.0 alone is
    // not the end: the last bytes are counted before the file is checked.
    bool awaitEnd(const QString &id)
    {
        // False means that 15 seconds passed without an end. An id that was never started has no
        // progress and so counts as ended at once; call this after the start, and check
        // installedIDs or the error to learn which end it was.
        return waitUntil(
            [&] { return !downloader->progress().contains(id) || downloader->installedIDs().contains(id); }, 15000);
    }

    // gtest builds a new fixture object for each test, and QTemporaryDir deletes its folder with
    // it, so no model or part carries over.
    QTemporaryDir root;
    ModelFileHost host;
    QString models;
    std::unique_ptr<EdgeModelDownloader> downloader;
};

} // namespace

TEST_F(DownloaderTest, a_download_reports_progress_from_0_to_1_and_installs_the_file_under_its_id)
{
    const QByteArray body = ModelFileHost::sample(300000);
    host.addFile("/o/r/resolve/main/model.GGUF", body);
    QList<double> seen;
    // As the connection's context object, it cuts the connection when it is destroyed. Being
    // declared after the list, it goes first, so the lambda can't write to a list that is gone.
    QObject watching; // the fixture's downloader outlives the test body
    // The -1 stands for a missing entry. Were the progress dropped midway, a -1 would follow the
    // 0.0 and break the sorted check below.
    QObject::connect(downloader.get(), &EdgeModelDownloader::progressChanged, &watching,
                     [&] { seen.append(downloader->progress().value(u"tiny"_qs, -1)); });

    downloader->start(preset(u"tiny"_qs, u"/o/r/resolve/main/model.GGUF"_qs));
    // A second start for an id already under way must not open a second transfer; the request
    // count of 1 below shows that.
    downloader->start(preset(u"tiny"_qs, u"/o/r/resolve/main/model.GGUF"_qs));

    ASSERT_TRUE(awaitEnd(u"tiny"_qs));
    EXPECT_EQ(downloader->progress().value(u"tiny"_qs), 1.0);
    EXPECT_EQ(seen.first(), 0.0);
    EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend()));
    // The link ends in .GGUF, but the installed name comes from the id and the lower-case
    // extension, not from the link.
    EXPECT_EQ(readAll(models + u"/tiny.gguf"_qs), body);
    EXPECT_FALSE(QFile::exists(models + u"/tiny.gguf.part"_qs));
    EXPECT_TRUE(downloader->installedIDs().contains(u"tiny"_qs));
    EXPECT_EQ(host.requests().size(), 1);

    // Installed: a new start changes nothing, not even progress.
    downloader->start(preset(u"tiny"_qs, u"/o/r/resolve/main/model.GGUF"_qs));
    EXPECT_EQ(downloader->progress().value(u"tiny"_qs), 1.0);
    EXPECT_EQ(host.requests().size(), 1);
}

TEST_F(DownloaderTest, a_paused_download_resumes_after_a_restart_with_a_range_and_ends_byte_identical)
{
    const QByteArray body = ModelFileHost::sample(200000);
    host.addFile("/o/r/resolve/main/m.gguf", body);
    // The host holds back everything after byte 70000, so the part stops growing at a known size
    // and the pause can't race with the end of the download.
    host.stallNextAfter(70000);
    const EdgeModelPreset model = preset(u"big"_qs, u"/o/r/resolve/main/m.gguf"_qs);
    const QString part = models + u"/big.gguf.part"_qs;

    downloader->start(model);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(part).size() == 70000; }));
    downloader->pause(u"big"_qs);

    EXPECT_FALSE(downloader->progress().contains(u"big"_qs));
    EXPECT_TRUE(downloader->hasResumeData(u"big"_qs));
    EXPECT_EQ(QFileInfo(part).size(), 70000);

    // As after a restart: a new downloader reads the stored blob.
    downloader = std::make_unique<EdgeModelDownloader>(stored.defaults, models);
    ASSERT_TRUE(downloader->hasResumeData(u"big"_qs));
    downloader->start(model);
    // Starting uses up the blob at once, in memory and in the settings. Left there, it would
    // describe a part that the running download is already making longer.
    EXPECT_FALSE(downloader->hasResumeData(u"big"_qs));
    EXPECT_TRUE(EdgeModelDownloader::loadResumeData(stored.defaults).isEmpty());
    ASSERT_TRUE(awaitEnd(u"big"_qs));

    EXPECT_EQ(readAll(models + u"/big.gguf"_qs), body);
    ASSERT_EQ(host.requests().size(), 2);
    // The part holds bytes 0 to 69999, so the first one missing is at offset 70000. If-Range
    // carries the ETag: a server whose file has changed then answers with the whole file instead
    // of a tail that wouldn't fit the part.
    EXPECT_EQ(host.requests().at(1).headers.value("range"), "bytes=70000-");
    EXPECT_EQ(host.requests().at(1).headers.value("if-range"), ModelFileHost::ETag);
}

TEST_F(DownloaderTest, a_server_that_ignores_the_range_starts_the_file_over)
{
    const QByteArray body = ModelFileHost::sample(150000);
    host.addFile("/o/r/resolve/main/m.gguf", body);
    host.stallNextAfter(50000);
    const EdgeModelPreset model = preset(u"m"_qs, u"/o/r/resolve/main/m.gguf"_qs);
    downloader->start(model);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(models + u"/m.gguf.part"_qs).size() == 50000; }));
    downloader->pause(u"m"_qs);
    ASSERT_TRUE(downloader->hasResumeData(u"m"_qs));
    // The host now answers the resumed request with the whole file. Appended to the 50000 bytes
    // already there, it would make 200000 bytes; the comparison with the 150000-byte body holds
    // just if the old part is dropped first.
    host.setIgnoresRange(true);

    downloader->start(model);
    ASSERT_TRUE(awaitEnd(u"m"_qs));

    EXPECT_EQ(readAll(models + u"/m.gguf"_qs), body);
}

TEST_F(DownloaderTest, discarding_a_paused_download_forgets_the_blob_and_the_part)
{
    host.addFile("/o/r/resolve/main/m.gguf", ModelFileHost::sample(90000));
    host.stallNextAfter(30000);
    downloader->start(preset(u"m"_qs, u"/o/r/resolve/main/m.gguf"_qs));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(models + u"/m.gguf.part"_qs).size() == 30000; }));
    downloader->pause(u"m"_qs);
    ASSERT_TRUE(downloader->hasResumeData(u"m"_qs));

    // Blob and part have to go together: a blob without its part has nothing to continue, and a
    // part without its blob would only fill the disk.
    downloader->discardResumeData(u"m"_qs);

    EXPECT_FALSE(downloader->hasResumeData(u"m"_qs));
    EXPECT_TRUE(EdgeModelDownloader::loadResumeData(stored.defaults).isEmpty());
    EXPECT_FALSE(QFile::exists(models + u"/m.gguf.part"_qs));
}

TEST_F(DownloaderTest, a_pause_before_any_byte_keeps_nothing)
{
    host.addFile("/o/r/resolve/main/m.gguf", ModelFileHost::sample(1000));
    host.stallNextAfter(0);
    downloader->start(preset(u"m"_qs, u"/o/r/resolve/main/m.gguf"_qs));
    // With no byte sent there is no part size to wait for, so the arrival of the request marks the
    // moment at which the download is running.
    ASSERT_TRUE(waitUntil([&] { return host.requests().size() == 1; }));

    downloader->pause(u"m"_qs);

    EXPECT_FALSE(downloader->hasResumeData(u"m"_qs));
    EXPECT_FALSE(QFile::exists(models + u"/m.gguf.part"_qs));
    EXPECT_FALSE(downloader->progress().contains(u"m"_qs));
}

TEST_F(DownloaderTest, an_error_status_installs_nothing)
{
    for (int status : {401, 404}) {
        SCOPED_TRACE(status);
        host.setStatus(status);
        // Errors are kept by id, so an id for each status, s401 and s404, keeps the second round
        // from reading the first round's text.
        const QString id = u"s"_qs + QString::number(status);

        downloader->start(preset(id, u"/o/r/resolve/main/m.gguf"_qs));
        ASSERT_TRUE(awaitEnd(id));

        EXPECT_EQ(downloader->error().value(id), u"HTTP "_qs + QString::number(status));
        EXPECT_FALSE(downloader->installedIDs().contains(id));
        EXPECT_FALSE(downloader->hasResumeData(id));
        // Neither an installed file nor a part may be left, so the error body was not kept as
        // model data. A folder that doesn't exist also lists as empty.
        EXPECT_TRUE(QDir(models).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(DownloaderTest, an_oversize_cut_or_foreign_file_is_never_installed)
{
    // The ways the host can send the body: with its length, without it, or broken off early in
    // either form. Without a length, the end of the connection looks the same for a whole file and
    // a cut one.
    enum class Serve { whole, withoutLength, cutWithoutLength, cutWithLength };
    struct Case
    {
        const char *name;
        QByteArray body;
        // Goes into the preset as approxBytes, the size the model is expected to have. The
        // oversize bodies are five times that: 500000 against 100000.
        qint64 declared;
        Serve serve;
        const char *error; // the start of the failure text
        // Expected for the blob and the part alike: a failure keeps both or neither.
        bool resumable;
    };
    const QByteArray model = ModelFileHost::sample(100000);
    // The text is 45 bytes long and the padding 99955, together exactly the declared 100000. The
    // size therefore fits, and the content check alone can turn the page away.
    const QByteArray page = "<html><body>Sign in to continue</body></html>" + QByteArray(99955, ' ');
    // The announced oversize can be refused from the length header, the streamed one just by
    // counting bytes as they come. A whole file without a length is refused too, even with a
    // declared size of 0, which is what a custom link's preset has. Of these, the cut with a known
    // length is the one that can be resumed, as the bytes still missing are known.
    const Case cases[] = {
        {"announced-oversize", ModelFileHost::sample(500000), 100000, Serve::whole,
         "The file is larger than this model should be", false},
        {"streamed-oversize", ModelFileHost::sample(500000), 100000, Serve::withoutLength,
         "The file is larger than this model should be", false},
        {"whole-without-length", model, 100000, Serve::withoutLength,
         EdgeModelTransfer::NoLengthText, false},
        {"cut-without-length", model, 100000, Serve::cutWithoutLength, EdgeModelTransfer::NoLengthText, false},
        {"cut-with-length", model, 100000, Serve::cutWithLength, "", true},
        {"wrong-magic", page, 100000, Serve::whole, "The downloaded file is not a GGUF model file.", false},
        {"custom-without-length", model, 0, Serve::withoutLength, EdgeModelTransfer::NoLengthText, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString::fromLatin1(c.name);
        const QByteArray path = "/o/r/resolve/main/" + QByteArray(c.name) + ".gguf";
        host.addFile(path, c.body);
        // These calls shape the next answer, so they come before the start. The cut without a
        // length stops at half the body, here 50000 of 100000 bytes.
        if (c.serve == Serve::withoutLength)
            host.sendNextWithoutLength();
        if (c.serve == Serve::cutWithoutLength)
            host.sendNextWithoutLength(c.body.size() / 2);
        if (c.serve == Serve::cutWithLength)
            host.cutNextShort();

        downloader->start(preset(id, QString::fromLatin1(path), c.declared));
        ASSERT_TRUE(awaitEnd(id));

        EXPECT_FALSE(downloader->installedIDs().contains(id));
        EXPECT_FALSE(QFile::exists(models + u'/' + id + u".gguf"_qs));
        // The entry must exist before its text is compared, since value() on a missing id would
        // just return an empty string.
        ASSERT_TRUE(downloader->error().contains(id));
        EXPECT_TRUE(downloader->error().value(id).startsWith(QString::fromUtf8(c.error)))
            << downloader->error().value(id).toStdString();
        EXPECT_EQ(downloader->hasResumeData(id), c.resumable);
        EXPECT_EQ(QFile::exists(models + u'/' + id + u".gguf.part"_qs), c.resumable);
    }
}

TEST_F(DownloaderTest, a_model_larger_than_the_free_space_is_not_started)
{
    host.addFile("/o/r/resolve/main/huge.gguf", ModelFileHost::sample(1000));
    // A petabyte: more than any test machine has free.
    downloader->start(preset(u"huge"_qs, u"/o/r/resolve/main/huge.gguf"_qs, 1000000000000000));

    // There is no wait here: the refusal has to be complete when start returns, with the error
    // set, no progress entry and no request sent.
    EXPECT_FALSE(downloader->progress().contains(u"huge"_qs));
    EXPECT_TRUE(downloader->error().value(u"huge"_qs).startsWith(u"Not enough free space: this model needs"_qs))
        << downloader->error().value(u"huge"_qs).toStdString();
    EXPECT_TRUE(host.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(models + u"/huge.gguf.part"_qs));
}

TEST_F(DownloaderTest, a_failed_move_keeps_what_was_there)
{
    host.addFile("/o/r/resolve/main/m.gguf", ModelFileHost::sample(1000));
    // Something the finished part cannot be renamed over.
    ASSERT_TRUE(QDir().mkpath(models + u"/m.gguf/old"_qs));

    // The target name is taken by a folder that isn't empty, so the final rename fails after a
    // full and valid download. Neither the error path nor a retry may clear that folder away, and
    // its presence must not make the id count as installed.
    downloader->start(preset(u"m"_qs, u"/o/r/resolve/main/m.gguf"_qs));
    ASSERT_TRUE(awaitEnd(u"m"_qs));

    EXPECT_EQ(downloader->error().value(u"m"_qs), u"Couldn't save the downloaded file."_qs);
    EXPECT_FALSE(downloader->installedIDs().contains(u"m"_qs));
    EXPECT_TRUE(QFileInfo(models + u"/m.gguf/old"_qs).isDir());
}

TEST_F(DownloaderTest, a_redirect_whose_body_never_ends_is_followed_at_once)
{
    const QByteArray body = ModelFileHost::sample(5000);
    host.addFile("/cdn/m.gguf", body);
    // The redirect's body goes on without end, so a client that waits for the body before it
    // follows the Location header would get to the file late or not at all.
    host.redirect("/o/r/resolve/main/m.gguf", host.url(u"/cdn/m.gguf"_qs));
    host.setEndlessRedirects(true);

    downloader->start(preset(u"m"_qs, u"/o/r/resolve/main/m.gguf"_qs));
    ASSERT_TRUE(awaitEnd(u"m"_qs));

    EXPECT_EQ(downloader->error().value(u"m"_qs), QString());
    EXPECT_EQ(readAll(models + u"/m.gguf"_qs), body);
    // The client stopped reading by itself: an uncapped one reads on until
    // the server gives up. (How far the server got before it heard of the
    // stop depends on the machine's load, so that is all this says.)
    EXPECT_LT(host.endlessBytesSent(), vantle::test::LocalHttpServer::EndlessBound);
}

TEST_F(DownloaderTest, the_token_goes_only_to_the_hugging_face_host_and_not_across_a_redirect)
{
    // The spaces around the stored token must not reach the header; the comparison below expects
    // it trimmed.
    stored.settings.setAPIKey(u"  hf_secret_token  "_qs, Provider::edge);
    // A second loopback address makes a different host as far as the token rule goes, while the
    // traffic stays on this machine.
    ModelFileHost other(QHostAddress(u"127.0.0.2"_qs));
    ASSERT_TRUE(other.isListening());
    const QByteArray body = ModelFileHost::sample(5000);
    other.addFile("/cdn/m.gguf", body);
    host.redirect("/o/r/resolve/main/m.gguf", other.url(u"/cdn/m.gguf"_qs));
    host.addFile("/o/r/resolve/main/direct.gguf", body);
    other.addFile("/o/r/resolve/main/direct.gguf", body);

    downloader->start(preset(u"direct"_qs, u"/o/r/resolve/main/direct.gguf"_qs));
    downloader->start(preset(u"redirected"_qs, u"/o/r/resolve/main/m.gguf"_qs));
    EdgeModelPreset elsewhere = preset(u"elsewhere"_qs, {});
    // preset() builds links to the fixture's host, so the link to the other host is set by hand.
    // It covers a direct download from elsewhere, beside the redirected one.
    elsewhere.url = other.url(u"/o/r/resolve/main/direct.gguf"_qs);
    downloader->start(elsewhere);
    ASSERT_TRUE(awaitEnd(u"direct"_qs) && awaitEnd(u"redirected"_qs) && awaitEnd(u"elsewhere"_qs));

    EXPECT_EQ(readAll(models + u"/redirected.gguf"_qs), body);
    for (const LocalHttpServer::Request &request : host.requests())
        EXPECT_EQ(request.headers.value("authorization"), "Bearer hf_secret_token") << request.path.constData();
    // Two requests are expected here: the redirect's target and the direct link. Without this
    // count the loop below would also pass on an empty list.
    ASSERT_EQ(other.requests().size(), 2);
    for (const LocalHttpServer::Request &request : other.requests())
        EXPECT_FALSE(request.headers.contains("authorization")) << request.path.constData();
}

// The token is read from a keychain that takes two seconds for every answer:
// the download's start never waits for it, and the token still goes along.
TEST_F(DownloaderTest, a_slow_keychain_never_holds_the_window_at_a_download_start)
{
    SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    const SlowKeychainInUse inUse(slow);
    SettingsKeychain *keychain = inUse.notes.get();
    stored.settings.setAPIKey(u"hf_slow_token"_qs, Provider::edge);
    const QByteArray body = ModelFileHost::sample(5000);
    host.addFile("/o/r/resolve/main/slow.gguf", body);
    // Storing the token may itself touch the keychain. Clearing the record here leaves just the
    // reads made from the download start on.
    keychain->clearReads();

    // Created after the slow setup, so that the gap it measures belongs to the download and not to
    // storing the token.
    WindowGapProbe probe;
    downloader->start(preset(u"slow"_qs, u"/o/r/resolve/main/slow.gguf"_qs));
    ASSERT_TRUE(awaitEnd(u"slow"_qs));

    EXPECT_LT(probe.longestMs(), slow.longestWindowGapMs()) << "the window's longest gap, in ms";
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print which
    // reads took place on the window's thread.
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    EXPECT_EQ(readAll(models + u"/slow.gguf"_qs), body);
    ASSERT_EQ(host.requests().size(), 1);
    EXPECT_EQ(host.requests().at(0).headers.value("authorization"), "Bearer hf_slow_token");
}

TEST(EdgeModelTokenRule, the_token_may_go_to_the_host_or_its_subdomains_over_https_or_loopback_http)
{
    struct Case
    {
        const char *base;
        const char *link;
        bool allowed;
    };
    const Case cases[] = {
        {"https://huggingface.co", "https://huggingface.co/o/r/resolve/main/m.gguf", true},
        {"https://huggingface.co", "https://cdn-lfs.huggingface.co/x", true},
        {"https://huggingface.co", "https://HuggingFace.CO/x", true},
        {"https://huggingface.co", "http://huggingface.co/x", false},
        {"https://huggingface.co", "https://evilhuggingface.co/x", false},
        {"https://huggingface.co", "https://huggingface.co.evil.example/x", false},
        {"https://huggingface.co", "https://example.com/huggingface.co/x", false},
        {"https://huggingface.co", "ftp://huggingface.co/x", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:9/x", true},
        {"http://127.0.0.1:8080", "http://127.0.0.2/x", false},
        {"http://hf.internal", "http://hf.internal/x", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.link);
        // Each row overwrites the shared base address, and the last one stays set. The fixture
        // writes its own address in SetUp, so its tests don't depend on what is left here.
        UserDefaults::standard().setValue(QLatin1String(HuggingFaceClient::BaseKey), QString::fromLatin1(c.base));
        EXPECT_EQ(HuggingFaceClient::tokenMayGoTo(QUrl(QString::fromLatin1(c.link))), c.allowed);
    }
}

TEST_F(DownloaderTest, the_installed_set_follows_the_catalog_and_the_folder)
{
    ASSERT_TRUE(QDir().mkpath(models));
    writeFile(models + u"/notes.txt"_qs, "x");
    // The one-byte bodies show that a refresh goes by file names and doesn't look for GGUF
    // content. The extension matches in either case, and the dot inside My.Model stays part of the
    // id.
    writeFile(models + u"/My.Model.GGUF"_qs, "x");
    writeFile(models + u"/gemma.gguf"_qs, "x");
    writeFile(models + u"/two.gguf"_qs, "gguf");
    writeFile(models + u"/two.task"_qs, "task");

    downloader->refreshInstalled();

    // The two files named two give one id. Gemma stands before My.Model, which a plain comparison
    // by character code would reverse, as capitals sort before small letters.
    EXPECT_EQ(downloader->installedIDs(), (QStringList{u"gemma"_qs, u"My.Model"_qs, u"two"_qs}));
    EXPECT_EQ(downloader->installedURL(u"gemma"_qs), models + u"/gemma.gguf"_qs);
    EXPECT_EQ(downloader->installedFileSize(u"two"_qs), 4);
    // This path would lead to a file that exists, but an id with separators in it must not reach
    // outside the plain names in the folder.
    EXPECT_FALSE(downloader->installedURL(u"../models/two"_qs));

    downloader->deleteModel(u"two"_qs);
    EXPECT_FALSE(QFile::exists(models + u"/two.gguf"_qs));
    EXPECT_FALSE(downloader->installedIDs().contains(u"two"_qs));
    // Deleting took away two.gguf and dropped the id, but two.task is still on disk, so the next
    // look at the folder brings the id back.
    downloader->refreshInstalled();
    EXPECT_TRUE(downloader->installedIDs().contains(u"two"_qs));
}

TEST_F(DownloaderTest, removing_a_model_downloaded_in_this_run_offers_download_again)
{
    host.addFile("/o/r/resolve/main/m.gguf", ModelFileHost::sample(1000));
    downloader->start(preset(u"m"_qs, u"/o/r/resolve/main/m.gguf"_qs));
    ASSERT_TRUE(awaitEnd(u"m"_qs));

    downloader->deleteModel(u"m"_qs);

    // A finished download keeps its progress at 1.0, so the delete has to clear that entry as well
    // as the file; otherwise the model would still look downloaded.
    EXPECT_FALSE(downloader->progress().contains(u"m"_qs));
    EXPECT_FALSE(downloader->installedIDs().contains(u"m"_qs));
}

TEST_F(DownloaderTest, a_custom_link_is_kept_once_and_downloaded)
{
    host.addFile("/files/Tiny%20One.GGUF", ModelFileHost::sample(2000));
    const QUrl link = host.url(u"/files/Tiny One.GGUF"_qs);

    // Adding the link also starts the download, so no start call follows. The space in the name
    // becomes a hyphen in the id, while the request still asks for the encoded original path.
    EXPECT_EQ(downloader->addCustomPreset(link), u"Tiny-One"_qs);
    EXPECT_EQ(downloader->addCustomPreset(link), u"Tiny-One"_qs);
    ASSERT_TRUE(awaitEnd(u"Tiny-One"_qs));

    EXPECT_EQ(downloader->customPresets().size(), 1);
    EXPECT_TRUE(QFile::exists(models + u"/Tiny-One.gguf"_qs));
    EXPECT_FALSE(downloader->addCustomPreset(QUrl(u"https://example.com/x.bin"_qs)));
}

TEST_F(DownloaderTest, a_second_link_to_a_file_of_the_same_name_is_downloaded_under_a_number)
{
    // The three sizes differ, so the checks further down can tell which link each numbered file
    // came from.
    host.addFile("/a/model.gguf", ModelFileHost::sample(2000));
    host.addFile("/b/model.gguf", ModelFileHost::sample(3000));
    host.addFile("/c/model.gguf", ModelFileHost::sample(4000));

    EXPECT_EQ(downloader->addCustomPreset(host.url(u"/a/model.gguf"_qs)), u"model"_qs);
    ASSERT_TRUE(awaitEnd(u"model"_qs));
    EXPECT_EQ(downloader->addCustomPreset(host.url(u"/b/model.gguf"_qs)), u"model-2"_qs);
    ASSERT_TRUE(awaitEnd(u"model-2"_qs));
    EXPECT_EQ(downloader->addCustomPreset(host.url(u"/c/model.gguf"_qs)), u"model-3"_qs);
    ASSERT_TRUE(awaitEnd(u"model-3"_qs));

    EXPECT_EQ(downloader->customPresets().size(), 3);
    EXPECT_EQ(QFileInfo(models + u"/model.gguf"_qs).size(), ModelFileHost::sample(2000).size());
    EXPECT_EQ(QFileInfo(models + u"/model-2.gguf"_qs).size(), ModelFileHost::sample(3000).size());
    EXPECT_EQ(QFileInfo(models + u"/model-3.gguf"_qs).size(), ModelFileHost::sample(4000).size());
    // The first link again is the first model, not a fourth.
    EXPECT_EQ(downloader->addCustomPreset(host.url(u"/a/model.gguf"_qs)), u"model"_qs);
    EXPECT_EQ(downloader->customPresets().size(), 3);
    // Rows named by their files: the numbered ones read apart.
    QStringList names;
    for (const EdgeModelPreset &p : downloader->customPresets())
        names << p.displayName;
    EXPECT_EQ(names, (QStringList{u"model"_qs, u"model-2"_qs, u"model-3"_qs}));

    // After a restart, a link pasted again is the model it gave, not a new download.
    downloader = std::make_unique<EdgeModelDownloader>(stored.defaults, models);
    downloader->refreshInstalled();
    // The new downloader must know of the file before the link is added again; otherwise the
    // missing progress below would prove nothing about a model already installed.
    ASSERT_TRUE(waitUntil([&] { return downloader->installedIDs().contains(u"model-2"_qs); }, 15000));
    EXPECT_EQ(downloader->addCustomPreset(host.url(u"/b/model.gguf"_qs)), u"model-2"_qs);
    EXPECT_FALSE(downloader->progress().contains(u"model-2"_qs));
    // These are the names a repeated link could wrongly get: a number added to model-2, or the
    // next free number after model-3.
    EXPECT_FALSE(QFile::exists(models + u"/model-2-2.gguf"_qs));
    EXPECT_FALSE(downloader->installedIDs().contains(u"model-4"_qs));
}
