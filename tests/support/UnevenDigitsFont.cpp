/*
 * Assembles a TrueType font in memory and lets Qt load it. Each table is written by its own
 * function through bytes(), then unevenDigitsFontData() puts a directory with checksums and
 * offsets in front of them. The tables must agree with each other: GlyphCount and advanceOf() are
 * shared for that, and cmapTable() relies on the digits being glyphs 2 to 11. unevenDigitsFamily()
 * registers the result, and UnevenDigitsAppFont makes it the application font until it is
 * destroyed.
 */
#include "support/UnevenDigitsFont.h"

#include <QApplication>
#include <QDataStream>
#include <QFontDatabase>
#include <QIODevice>
#include <QList>
#include <QPair>

namespace vantle::test {

namespace {

constexpr quint16 UnitsPerEm = 1000;
constexpr char Family[] = "Vantle Uneven Digits";
// .notdef, space, then the digits.
constexpr int GlyphCount = 12;

// Digit d is glyph 2 + d and gets 300 + 60 * d units: '0' is 300 wide, '1' 360 and '9' 840. The
// widest must stay within the 900 that hheaTable() states as the maximum advance.
quint16 advanceOf(int glyph)
{
    if (glyph < 2)
        return 500;
    return quint16(300 + 60 * (glyph - 2));
}

// Collects what `write` streams, in the big-endian order that the font format demands. QDataStream
// writes as many bytes as the integer's type has, so the casts in the table functions fix the
// layout: a wrong one shifts every later field.
QByteArray bytes(const std::function<void(QDataStream &)> &write)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    write(out);
    return data;
}

QByteArray headTable()
{
    return bytes([](QDataStream &out) {
        out << quint32(0x00010000) << quint32(0x00010000) << quint32(0) << quint32(0x5F0F3CF5);
        out << quint16(0x000B) << UnitsPerEm << quint64(0) << quint64(0);
        out << qint16(0) << qint16(-200) << qint16(900) << qint16(800);
        // The value before the last selects the short loca format, which is why
        // unevenDigitsFontData() gives loca two bytes per entry.
        out << quint16(0) << quint16(8) << qint16(2) << qint16(0) << qint16(0);
    });
}

QByteArray hheaTable()
{
    return bytes([](QDataStream &out) {
        out << quint32(0x00010000) << qint16(800) << qint16(-200) << qint16(0) << quint16(900);
        out << qint16(0) << qint16(0) << qint16(900) << qint16(1) << qint16(0) << qint16(0);
        for (int i = 0; i < 4; ++i)
            out << qint16(0);
        // The last field counts the full entries in hmtx; as it equals the glyph count,
        // hmtxTable() must write a width and bearing for every glyph.
        out << qint16(0) << quint16(GlyphCount);
    });
}

QByteArray maxpTable()
{
    return bytes([](QDataStream &out) {
        out << quint32(0x00010000) << quint16(GlyphCount);
        // Version 1.0 of this table needs thirteen more 16-bit fields, 32 bytes in all.
        const quint16 rest[] = {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
        for (quint16 value : rest)
            out << value;
    });
}

QByteArray os2Table()
{
    return bytes([](QDataStream &out) {
        out << quint16(1) << qint16(500) << quint16(400) << quint16(5) << quint16(0);
        for (int i = 0; i < 10; ++i)
            out << qint16(100);
        out << qint16(0);
        for (int i = 0; i < 10; ++i)
            out << quint8(0);
        out << quint32(1) << quint32(0) << quint32(0) << quint32(0); // Basic Latin
        out.writeRawData("VNTL", 4);
        // The last two values are the first and last character covered, space and '9', as in
        // cmapTable().
        out << quint16(0x40) << quint16(0x20) << quint16(0x39);
        out << qint16(800) << qint16(-200) << qint16(0) << quint16(800) << quint16(200);
        out << quint32(1) << quint32(0); // Latin 1
    });
}

QByteArray hmtxTable()
{
    return bytes([](QDataStream &out) {
        for (int glyph = 0; glyph < GlyphCount; ++glyph)
            out << advanceOf(glyph) << qint16(0);
    });
}

// Format 4: space to glyph 1, '0'-'9' to glyphs 2-11.
QByteArray cmapTable()
{
    return bytes([](QDataStream &out) {
        out << quint16(0) << quint16(1) << quint16(3) << quint16(1) << quint32(12);
        const QList<QPair<quint16, quint16>> segments{{0x20, 0x20}, {0x30, 0x39}, {0xFFFF, 0xFFFF}};
        // A glyph is the character code plus its segment's delta, modulo 65536: '3' is 51, and 51
        // + (2 - 48) gives glyph 5. The closing 0xFFFF segment is required by the format; its
        // delta of 1 wraps to glyph 0.
        const QList<qint16> deltas{qint16(1 - 0x20), qint16(2 - 0x30), 1};
        const quint16 segX2 = quint16(segments.size() * 2);
        out << quint16(4) << quint16(16 + 8 * segments.size()) << quint16(0);
        // The search fields 4 and 1 hold for three segments only: the largest power of two within
        // 3 is 2, doubled to 4, with logarithm 1. Another number of segments needs other values.
        out << segX2 << quint16(4) << quint16(1) << quint16(segX2 - 4);
        for (const auto &segment : segments)
            out << segment.second;
        out << quint16(0);
        for (const auto &segment : segments)
            out << segment.first;
        for (qint16 delta : deltas)
            out << delta;
        // Zero range offsets make the deltas alone decide the glyph.
        for (int i = 0; i < segments.size(); ++i)
            out << quint16(0);
    });
}

QByteArray nameTable()
{
    const QList<QPair<quint16, QString>> names{{1, QString::fromLatin1(Family)},
                                               {2, QStringLiteral("Regular")},
                                               {4, QString::fromLatin1(Family)},
                                               {6, QStringLiteral("VantleUnevenDigits")}};
    QByteArray strings;
    // Filling the records also fills `strings`, whose size before each append is that text's
    // offset. So this must run before the return below, which needs both.
    QByteArray records = bytes([&](QDataStream &out) {
        for (const auto &[id, text] : names) {
            QByteArray utf16;
            for (QChar c : text)
                utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xFF);
            out << quint16(3) << quint16(1) << quint16(0x409) << id << quint16(utf16.size())
                << quint16(strings.size());
            strings += utf16;
        }
    });
    return bytes([&](QDataStream &out) {
        // Texts start after the 6-byte header and the records: four of 12 bytes give 54.
        out << quint16(0) << quint16(names.size()) << quint16(6 + records.size());
    }) + records + strings;
}

QByteArray postTable()
{
    return bytes([](QDataStream &out) {
        out << quint32(0x00030000) << quint32(0) << qint16(-100) << qint16(50);
        for (int i = 0; i < 5; ++i)
            out << quint32(0);
    });
}

// Adds up the table as big-endian 32-bit words, wrapping on overflow. Taken by value, so the zero
// padding of the last word doesn't reach the caller's table.
quint32 checksum(QByteArray table)
{
    while (table.size() % 4)
        table += '\0';
    quint32 sum = 0;
    for (int i = 0; i < table.size(); i += 4)
        sum += quint32(quint8(table[i])) << 24 | quint32(quint8(table[i + 1])) << 16
               | quint32(quint8(table[i + 2])) << 8 | quint32(quint8(table[i + 3]));
    return sum;
}

} // namespace

QByteArray unevenDigitsFontData()
{
    // Every glyph is blank: one empty outline table, all offsets zero.
    const QByteArray loca(2 * (GlyphCount + 1), '\0');
    const QByteArray glyf(4, '\0');
    // Sorted by tag, as the format wants.
    const QList<QPair<QByteArray, QByteArray>> tables{
        {"OS/2", os2Table()}, {"cmap", cmapTable()}, {"glyf", glyf},         {"head", headTable()},
        {"hhea", hheaTable()}, {"hmtx", hmtxTable()}, {"loca", loca},         {"maxp", maxpTable()},
        {"name", nameTable()}, {"post", postTable()},
    };
    const quint16 count = quint16(tables.size());
    quint16 power = 1;
    quint16 selector = 0;
    // Finds the largest power of two within the count, for the directory's binary search fields:
    // ten tables give 8 and selector 3, so 128 and 160 - 128 = 32 are written.
    while (power * 2 <= count)
        power *= 2, ++selector;
    QByteArray font = bytes([&](QDataStream &out) {
        out << quint32(0x00010000) << count << quint16(power * 16) << selector << quint16(count * 16 - power * 16);
    });
    // Offsets count from the start of the file, so the first table follows the 12-byte header and
    // its 16-byte directory entries: 172 for ten tables.
    quint32 offset = 12 + 16 * count;
    QByteArray body;
    for (const auto &entry : tables) {
        const QByteArray &tag = entry.first;
        const QByteArray &table = entry.second;
        font += bytes([&](QDataStream &out) {
            out.writeRawData(tag.constData(), 4);
            // The directory states the length without padding, while the offset moves on by the
            // padded size to keep tables on 4-byte boundaries: loca is 26 bytes long but takes up
            // 28.
            out << checksum(table) << offset << quint32(table.size());
        });
        QByteArray padded = table;
        while (padded.size() % 4)
            padded += '\0';
        body += padded;
        offset += quint32(padded.size());
    }
    return font + body;
}

QString unevenDigitsFamily()
{
    // Runs once for the process; a failed load is remembered too, as the empty text.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFontFromData(unevenDigitsFontData());
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.value(0);
    }();
    return family;
}

UnevenDigitsAppFont::UnevenDigitsAppFont(qreal pointSize)
    : m_previous(QApplication::font())
{
    QFont uneven(unevenDigitsFamily());
    uneven.setPointSizeF(pointSize);
    QApplication::setFont(uneven);
}

UnevenDigitsAppFont::~UnevenDigitsAppFont()
{
    QApplication::setFont(m_previous);
}

} // namespace vantle::test
