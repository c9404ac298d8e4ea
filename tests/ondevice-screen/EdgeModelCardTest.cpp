/*
 * Checks what a model card and an installed-model row show a user, by building the widgets without
 * displaying them and reading their label texts. The fixture gives both widgets one downloader
 * working in a temporary models folder. The card tests fill in a preset and compare links, texts
 * and action, while the row test puts a file on disk and then removes it through the row's own
 * button.
 */
#include "ondevice-screen/EdgeInstalledModelRow.h"
#include "ondevice-screen/EdgeModelCard.h"
#include "ondevice/EdgeModelDownloader.h"
#include "ondevice/HuggingFaceClient.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include "support/QtPrinters.h"

namespace {

// Uses isHidden() because isVisible() is false for children of a window that was not shown. It
// reads the label's own flag, so a label inside a hidden container still counts.
QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isHidden() && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

class CardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults::standard().setValue(QLatin1String(HuggingFaceClient::BaseKey), u"https://huggingface.co"_qs);
        models = root.filePath(u"models"_qs);
        downloader = std::make_unique<EdgeModelDownloader>(defaults, models);
    }

    // Declared first and so destroyed last, which keeps the folder on disk while the downloader
    // exists.
    QTemporaryDir root;
    QString models;
    UserDefaults defaults;
    std::unique_ptr<EdgeModelDownloader> downloader;
    HuggingFaceClient client;
};

} // namespace

TEST_F(CardTest, a_model_on_another_host_without_memory_figures_shows_a_plain_title_and_no_live_details)
{
    EdgeModelPreset preset;
    preset.id = u"elsewhere"_qs;
    preset.displayName = u"Elsewhere"_qs;
    preset.url = QUrl(u"https://models.example.com/o/r/m.gguf"_qs);
    // A negative size must appear as "0 bytes", not as a negative figure.
    preset.approxBytes = -20;

    EdgeModelCard card(preset, *downloader, client);
    const QStringList texts = shownTexts(&card);

    EXPECT_FALSE(card.titleLink());
    EXPECT_FALSE(card.repoID());
    EXPECT_TRUE(texts.contains(u"Custom host — no live HF metadata."_qs));
    EXPECT_FALSE(texts.contains(u"Memory needed"_qs));
    EXPECT_TRUE(texts.contains(u"0 bytes"_qs));
    EXPECT_TRUE(texts.contains(u"llama.cpp (CPU)"_qs));
    EXPECT_EQ(card.action(), EdgeModelCard::Action::download);
}

TEST_F(CardTest, a_gated_hugging_face_model_links_its_page_and_warns_about_the_licence)
{
    EdgeModelPreset preset;
    preset.id = u"gated"_qs;
    preset.displayName = u"Gated"_qs;
    // The link and repo ID keep just owner and name: "/resolve/main/g.task" and the query are
    // dropped.
    preset.url = QUrl(u"https://huggingface.co/google/gated/resolve/main/g.task?download=true"_qs);
    preset.requiresHFToken = true;
    preset.runtime = EdgeModelPreset::Runtime::liteRTLM;
    // 3 × 1073741824 bytes, shown as "3 GB". The ull suffix matters because the result does not
    // fit in a 32-bit int.
    preset.minRAMBytes = 3ull << 30;

    EdgeModelCard card(preset, *downloader, client);
    const QStringList texts = shownTexts(&card);

    EXPECT_EQ(card.titleLink(), QUrl(u"https://huggingface.co/google/gated"_qs));
    EXPECT_EQ(card.repoID(), u"google/gated"_qs);
    EXPECT_TRUE(texts.contains(u"LiteRT-LM"_qs));
    EXPECT_TRUE(texts.contains(u"3 GB"_qs));
    EXPECT_TRUE(texts.contains(u"License-gated — tap the model name above to open Hugging Face and accept the terms, "
                               "and set your HF token first."_qs));
}

TEST_F(CardTest, an_installed_shard_is_flagged_and_a_sideloaded_file_says_so)
{
    QDir().mkpath(models);
    QFile file(models + u"/big-00001-of-00003.gguf"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3 * 1048576, 'x'));
    file.close();
    // The file was written without the downloader's involvement, so its list is refreshed before
    // the row looks up the ID.
    downloader->refreshInstalled();

    EdgeInstalledModelRow row(u"big-00001-of-00003"_qs, *downloader);
    const QStringList texts = shownTexts(&row);

    EXPECT_TRUE(texts.contains(u"Sharded file — needs all shards to load."_qs));
    EXPECT_TRUE(texts.contains(u"custom / sideloaded"_qs));
    EXPECT_TRUE(texts.contains(u"3 MB"_qs));
    // The checks follow at once with no event loop run, so the removal has to finish within the
    // click.
    row.removeButton()->click();
    EXPECT_FALSE(QFile::exists(models + u"/big-00001-of-00003.gguf"_qs));
    EXPECT_TRUE(downloader->installedIDs().isEmpty());
}
