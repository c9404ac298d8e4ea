/*
 * Checks the texts the model page shows for sizes, counts and dates, and the messages for a pasted
 * link. The formatting tests pass fixed values to plain functions. The last test puts a settings
 * model on top of a real downloader: the link is typed into the model, validated there, and on
 * success ends up among the downloader's custom presets.
 */
#include "ondevice/EdgeModelDownloader.h"
#include "ondevice/EdgeModelFormat.h"
#include "ondevice/EdgeSettingsModel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/QtPrinters.h"
#include "platform/UserDefaults.h"

TEST(EdgeModelFormat, sizes_counts_and_shards_read_as_the_page_shows_them)
{
    // Units step by 1024: 1536 MB is 1.5 GB, and 480000000 / 1048576 = 457.8 reads as 458 MB.
    EXPECT_EQ(EdgeModelFormat::sizeLabel(1536ll * 1048576), u"1.5 GB"_qs);
    EXPECT_EQ(EdgeModelFormat::sizeLabel(480000000), u"458 MB"_qs);
    EXPECT_EQ(EdgeModelFormat::sizeLabel(1048576), u"1 MB"_qs);
    // Small files read as what they are, not as "0 MB".
    EXPECT_EQ(EdgeModelFormat::sizeLabel(1048575), u"1024 KB"_qs);
    EXPECT_EQ(EdgeModelFormat::sizeLabel(2000), u"2 KB"_qs);
    EXPECT_EQ(EdgeModelFormat::sizeLabel(1000), u"1000 bytes"_qs);
    EXPECT_EQ(EdgeModelFormat::sizeLabel(1), u"1 byte"_qs);
    // Negative sizes are shown as zero.
    EXPECT_EQ(EdgeModelFormat::sizeLabel(-5), u"0 bytes"_qs);
    EXPECT_EQ(EdgeModelFormat::countLabel(999), u"999"_qs);
    EXPECT_EQ(EdgeModelFormat::countLabel(1500), u"1.5K"_qs);
    EXPECT_EQ(EdgeModelFormat::countLabel(2345678), u"2.3M"_qs);
    // The shard suffix needs five-digit numbers; the four-digit form is an ordinary name.
    EXPECT_TRUE(EdgeModelFormat::isSharded(u"model-00001-of-00003"_qs));
    EXPECT_FALSE(EdgeModelFormat::isSharded(u"model-0001-of-0003"_qs));
}

TEST(EdgeModelFormat, a_relative_date_uses_full_unit_names)
{
    // A fixed now keeps the expected texts from changing with the day the test runs.
    const QDateTime now = QDateTime::fromString(u"2026-12-17T12:00:00Z"_qs, Qt::ISODate);
    struct Case
    {
        const char *timestamp;
        const char *shown;
    };
    // Units are cut, not rounded: 09:30 to 12:00 is two and a half hours and reads as 2. Fractions
    // of a second are accepted. Text that isn't a full timestamp, such as a date without a time,
    // comes back unchanged.
    const Case cases[] = {
        {"2026-09-10T12:00:00.000Z", "3 months ago"},
        {"2026-12-16T12:00:00Z", "1 day ago"},
        {"2026-12-17T09:30:00Z", "2 hours ago"},
        {"2024-12-01T00:00:00.123Z", "2 years ago"},
        {"last tuesday", "last tuesday"},
        {"2026-12-01", "2026-12-01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timestamp);
        EXPECT_EQ(EdgeModelFormat::relativeDate(QString::fromLatin1(c.timestamp), now), QString::fromLatin1(c.shown));
    }
}

TEST(EdgeSettingsModel, the_custom_link_check_gives_its_three_messages)
{
    QTemporaryDir root;
    UserDefaults defaults;
    EdgeModelDownloader downloader(defaults, root.filePath(u"models"_qs));
    EdgeSettingsModel model(downloader);
    struct Case
    {
        const char *link;
        const char *message;
    };
    // The scheme is judged first, so the ftp and javascript links get the web link message
    // although they end in .gguf. It is matched as typed: capital HTTPS fails, while a capital
    // .GGUF passes as an extension.
    const Case cases[] = {
        {"not a link", EdgeSettingsModel::NotWebLink},
        {"HTTPS://example.com/m.gguf", EdgeSettingsModel::NotWebLink},
        {"ftp://example.com/m.gguf", EdgeSettingsModel::NotWebLink},
        {"javascript:alert(1)//m.gguf", EdgeSettingsModel::NotWebLink},
        {"https://example.com/m.bin", EdgeSettingsModel::NotModelFile},
        {"https://example.com/%E2%9C%93.GGUF", EdgeSettingsModel::NoFileName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        model.setShowCustomURL(true);
        model.setCustomURLString(QString::fromLatin1(c.link));
        model.validateCustomURL();
        EXPECT_EQ(model.customURLError(), QString::fromLatin1(c.message));
        // A refused link leaves the field open, so it can be corrected.
        EXPECT_TRUE(model.showCustomURL());
    }
    EXPECT_TRUE(downloader.customPresets().isEmpty());

    model.setCustomURLString(u"  http://127.0.0.1:9/files/Model.GGUF  "_qs);
    model.validateCustomURL();
    EXPECT_FALSE(model.customURLError());
    EXPECT_FALSE(model.showCustomURL());
    EXPECT_TRUE(model.customURLString().isEmpty());
    ASSERT_EQ(downloader.customPresets().size(), 1);
    EXPECT_EQ(downloader.customPresets().first().id, u"Model"_qs);
    // The accepted link began a download; pausing stops it before the downloader and its folder go
    // away.
    downloader.pause(u"Model"_qs);
}
