/*
 * Checks how memory and disk sizes are worded, when free space counts as enough and how used space
 * is worked out. The calculations take file system attributes as a map, so the tests build such
 * maps by hand, including ones with missing entries. The last test queries the machine it runs on
 * and can therefore check only how the figures relate.
 */
#include "ondevice/DeviceFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double GiB = 1024.0 * 1024.0 * 1024.0;

// Rounds to the nearest byte, since an amount such as 15.97 is not a whole number of bytes.
uint64_t gib(double amount)
{
    return uint64_t(std::llround(amount * GiB));
}

// An absent value leaves its key out of the map, which is how the tests represent a query that
// failed.
QVariantMap attributes(std::optional<uint64_t> total, std::optional<uint64_t> free)
{
    QVariantMap map;
    if (total)
        map.insert(QString::fromLatin1(DeviceFigures::SizeKey), QVariant::fromValue<qulonglong>(*total));
    if (free)
        map.insert(QString::fromLatin1(DeviceFigures::FreeSizeKey), QVariant::fromValue<qulonglong>(*free));
    return map;
}

} // namespace

TEST(DeviceFigures, memory_and_disk_labels)
{
    const struct
    {
        uint64_t bytes;
        // Rounded to one decimal, and a zero decimal is dropped: 15.97 becomes 16.0 and reads "16
        // GB", while 15.9 stays.
        const char *label;
    } ram[] = {{17179869184ull, "16 GB"}, {gib(15.97), "16 GB"}, {gib(15.9), "15.9 GB"}, {gib(2.5), "2.5 GB"}};
    for (const auto &c : ram)
        EXPECT_EQ(DeviceFigures::ramLabel(c.bytes), QString::fromLatin1(c.label)) << c.bytes;

    const struct
    {
        uint64_t bytes;
        // Three significant digits: 3.456 gives "3.46", 45.678 gives "45.7" and 512 has no
        // decimals. Unlike the memory label, 10 keeps its zero.
        const char *label;
    } disk[] = {{gib(512), "512 GB"},
                {gib(45.678), "45.7 GB"},
                {gib(3.456), "3.46 GB"},
                {gib(100), "100 GB"},
                {gib(10), "10.0 GB"}};
    for (const auto &c : disk)
        EXPECT_EQ(DeviceFigures::diskLabel(c.bytes), QString::fromLatin1(c.label)) << c.bytes;
}

TEST(DeviceFigures, the_storage_check_keeps_its_margin)
{
    const uint64_t most = std::numeric_limits<uint64_t>::max();
    const struct
    {
        uint64_t needed;
        QVariantMap attributes;
        // Free space must exceed the need plus 200,000,000 bytes. For 1,000 bytes, 200,001,000
        // free is still too little and one byte more is enough.
        bool enough;
    } cases[] = {
        {0, attributes(1'000'000'000, 200'000'000), false},
        {0, attributes(1'000'000'000, 200'000'001), true},
        {1'000, attributes(5'000'000'000, 200'001'000), false},
        {1'000, attributes(5'000'000'000, 200'001'001), true},
        {0, attributes(std::nullopt, std::nullopt), false}, // a failed query
        {most, attributes(most, most), false}, // no overflow past 64 bits
        {most - 200'000'000, attributes(most, most), false},
        {most - 200'000'001, attributes(most, most), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeviceFigures::hasFreeSpace(c.needed, c.attributes), c.enough) << c.needed;

    // An attribute of another type counts as 0.
    QVariantMap wrongType{{QString::fromLatin1(DeviceFigures::FreeSizeKey), QVariant(QStringLiteral("lots"))}};
    EXPECT_FALSE(DeviceFigures::hasFreeSpace(0, wrongType));
}

TEST(DeviceFigures, used_space_never_goes_below_zero)
{
    // The total comes from the first map and the free space from the second. In the next check
    // 1000 − 1400 would wrap around in unsigned arithmetic, so the result must be held at 0.
    EXPECT_EQ(DeviceFigures::diskUsedBytes(attributes(1000, 400), attributes(1000, 400)), 600u);
    EXPECT_EQ(DeviceFigures::diskUsedBytes(attributes(1000, 400), attributes(1000, 1400)), 0u)
        << "two queries that disagree";
    EXPECT_EQ(DeviceFigures::diskUsedBytes({}, attributes(1000, 400)), 0u);
}

// Free space can change between the two queries, so no exact used figure is expected, just one
// within the total.
TEST(DeviceFigures, the_home_folder_disk_and_the_memory_are_read_from_this_machine)
{
    const QVariantMap home = DeviceFigures::fileSystemAttributes();
    const uint64_t total = home.value(QString::fromLatin1(DeviceFigures::SizeKey)).toULongLong();
    const uint64_t free = home.value(QString::fromLatin1(DeviceFigures::FreeSizeKey)).toULongLong();
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    EXPECT_LE(DeviceFigures::diskUsedBytes(), total);
    EXPECT_GT(DeviceFigures::physicalMemoryBytes(), 0u);
    EXPECT_EQ(DeviceFigures::physicalMemoryBytes(), DeviceFigures::physicalMemoryBytes());
}
