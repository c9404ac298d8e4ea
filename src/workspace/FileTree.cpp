#include "workspace/FileTree.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr QDir::Filters listingFilters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

bool isHiddenName(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

// QFileInfo::isDir follows links; a link is never a folder here.
bool isRealFolder(const QFileInfo &info)
{
    return !info.isSymLink() && info.isDir();
}

// The text of a link as written in it (readlink), so the browser can show
// where it leads; empty for anything that is no link.
QString linkTargetOf(const QFileInfo &info)
{
    if (!info.isSymLink())
        return {};
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(info.filePath()).constData(), buffer.data(), buffer.size());
    if (length <= 0)
        return QStringLiteral("?");
    return QFile::decodeName(buffer.left(length));
}

// The order of file names: the collator's, and for names of printable ASCII
// the same order as byte strings of our own, far cheaper to make and compare.
// That second form holds only where the collation has no tailoring of ASCII
// (English, which the C locale uses too) and is checked against the
// collator itself when it is made: marks, then digit runs by their value
// (leading zeros ignored), then letters without case.
class NameOrder
{
public:
    explicit NameOrder(QCollator collator)
        : m_collator(std::move(collator))
    {
        if (m_collator.locale().language() == QLocale::English)
            m_ascii = deriveMarkBytes();
    }

    const QCollator &collator() const { return m_collator; }

    // Writes the byte form of `name` to `out`, which has room for twice
    // the name's length (a digit run takes one byte more than its digits),
    // and gives its length; -1 when the name needs the collator.
    qsizetype writeAsciiKey(QStringView name, char *out) const
    {
        if (!m_ascii)
            return -1;
        char *at = out;
        const char16_t *chars = name.utf16();
        const qsizetype size = name.size();
        for (qsizetype i = 0; i < size;) {
            const char16_t c = chars[i];
            if (c >= u'0' && c <= u'9') {
                qsizetype end = i;
                while (end < size && chars[end] >= u'0' && chars[end] <= u'9')
                    ++end;
                qsizetype first = i;
                while (first + 1 < end && chars[first] == u'0')
                    ++first;
                const qsizetype digits = end - first;
                if (digits > MaxDigits)
                    return -1;
                // A longer run is a larger number: the length goes first.
                *at++ = char(DigitRunByte + digits);
                for (qsizetype d = first; d < end; ++d)
                    *at++ = char(chars[d]);
                i = end;
                continue;
            }
            if (c >= u'a' && c <= u'z')
                *at++ = char(LetterByte + (c - u'a'));
            else if (c >= u'A' && c <= u'Z')
                *at++ = char(LetterByte + (c - u'A'));
            else if (c >= 0x20 && c < 0x7f)
                *at++ = char(m_markByte[c]);
            else
                return -1;
            ++i;
        }
        return at - out;
    }

private:
    static constexpr int MaxDigits = 60;
    static constexpr int DigitRunByte = 0x40; // above every mark, below every letter
    static constexpr int LetterByte = 0x80;

    // The marks (printable ASCII that is no letter or digit) in the
    // collator's order; false unless it orders every printable character as
    // the byte form does.
    bool deriveMarkBytes()
    {
        QList<QChar> marks;
        for (char16_t c = 0x20; c < 0x7f; ++c)
            if (!QChar(c).isLetterOrNumber())
                marks.append(QChar(c));
        std::stable_sort(marks.begin(), marks.end(),
                         [this](QChar a, QChar b) { return m_collator.compare(QString(a), QString(b)) < 0; });
        QStringList expected;
        for (qsizetype i = 0; i < marks.size(); ++i) {
            m_markByte[marks.at(i).unicode()] = quint8(1 + i);
            expected.append(QString(marks.at(i)));
        }
        for (char16_t d = u'0'; d <= u'9'; ++d)
            expected.append(QString(QChar(d)));
        for (char16_t l = u'a'; l <= u'z'; ++l)
            expected.append(QString(QChar(l)));
        for (qsizetype i = 0; i + 1 < expected.size(); ++i)
            if (m_collator.compare(expected.at(i), expected.at(i + 1)) >= 0)
                return false;
        for (char16_t l = u'a'; l <= u'z'; ++l)
            if (m_collator.compare(QString(QChar(l)), QString(QChar(l - 0x20))) != 0)
                return false;
        return m_collator.compare(QStringLiteral("a01"), QStringLiteral("a1")) == 0
               && m_collator.compare(QStringLiteral("a9"), QStringLiteral("a10")) < 0
               && m_collator.compare(QStringLiteral("a"), QStringLiteral("a0")) < 0;
    }

    QCollator m_collator;
    bool m_ascii = false;
    std::array<quint8, 0x80> m_markByte{};
};

QStringView nameOf(const FileNode &node)
{
    return QStringView(node.path).mid(node.path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The working memory of sorting folders, kept for a whole load so that a
// folder's sort allocates nothing of its own once the widest one is seen.
struct SortScratch
{
    struct Keyed
    {
        // The key's first bytes, big-endian and zero-padded (no key holds a
        // zero byte), so most comparisons end on one integer compare.
        quint64 head;
        quint32 keyStart;
        quint32 keyLength;
        quint32 index;
        bool isDirectory;
    };
    std::vector<char> keys;
    std::vector<Keyed> keyed;
    std::vector<QCollatorSortKey> collated;
};

quint64 keyHead(const char *key, qsizetype length)
{
    quint64 head = 0;
    for (qsizetype i = 0; i < 8; ++i)
        head = (head << 8) | (i < length ? quint8(key[i]) : 0u);
    return head;
}

// Moves the nodes into the order `keyed` gives, in place: each cycle of the
// permutation is walked once.
void applyOrder(QList<FileNode> &nodes, std::vector<SortScratch::Keyed> &keyed)
{
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (keyed[size_t(i)].index == quint32(i))
            continue;
        FileNode held = std::move(nodes[i]);
        qsizetype at = i;
        while (true) {
            const qsizetype from = qsizetype(keyed[size_t(at)].index);
            keyed[size_t(at)].index = quint32(at);
            if (from == i) {
                nodes[at] = std::move(held);
                break;
            }
            nodes[at] = std::move(nodes[from]);
            at = from;
        }
    }
}

void sortWith(QList<FileNode> &nodes, const NameOrder &order, SortScratch &scratch)
{
    if (nodes.size() < 2)
        return;
    // Each name becomes a sort key once, and the sort compares keys as
    // bytes: comparing through the collator walked both names again at every
    // one of the n log n comparisons, the largest cost of a big folder. The
    // keys of one folder share one buffer; a folder with a name outside
    // printable ASCII takes the collator's keys for all its names, which
    // order exactly as its compare does. Ties fall to the listing order, so
    // an unstable sort (which needs no buffer) gives the stable order.
    using Keyed = SortScratch::Keyed;
    std::vector<Keyed> &keyed = scratch.keyed;
    keyed.clear();
    qsizetype room = 0;
    for (const FileNode &node : std::as_const(nodes))
        room += 2 * node.path.size();
    if (scratch.keys.size() < size_t(room))
        scratch.keys.resize(size_t(room));
    char *keys = scratch.keys.data();
    bool ascii = true;
    qsizetype used = 0;
    for (qsizetype i = 0; i < nodes.size() && ascii; ++i) {
        const qsizetype length = order.writeAsciiKey(nameOf(nodes.at(i)), keys + used);
        ascii = length >= 0;
        if (ascii) {
            keyed.push_back(Keyed{keyHead(keys + used, length), quint32(used), quint32(length), quint32(i),
                                  nodes.at(i).isDirectory});
            used += length;
        }
    }
    if (ascii) {
        std::sort(keyed.begin(), keyed.end(), [keys](const Keyed &a, const Keyed &b) {
            if (a.isDirectory != b.isDirectory)
                return a.isDirectory;
            if (a.head != b.head)
                return a.head < b.head;
            const quint32 skipA = std::min<quint32>(8, a.keyLength);
            const quint32 skipB = std::min<quint32>(8, b.keyLength);
            const int rest = std::string_view(keys + a.keyStart + skipA, a.keyLength - skipA)
                                 .compare(std::string_view(keys + b.keyStart + skipB, b.keyLength - skipB));
            if (rest != 0)
                return rest < 0;
            return a.index < b.index;
        });
    } else {
        std::vector<QCollatorSortKey> &collated = scratch.collated;
        collated.clear();
        keyed.clear();
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            collated.push_back(order.collator().sortKey(nodes.at(i).name()));
            keyed.push_back(Keyed{0, 0, 0, quint32(i), nodes.at(i).isDirectory});
        }
        std::sort(keyed.begin(), keyed.end(), [&collated](const Keyed &a, const Keyed &b) {
            if (a.isDirectory != b.isDirectory)
                return a.isDirectory;
            const int compared = collated[a.index].compare(collated[b.index]);
            if (compared != 0)
                return compared < 0;
            return a.index < b.index;
        });
        collated.clear();
    }
    applyOrder(nodes, keyed);
}

QList<FileNode> loadLevel(const QString &folder, bool showHidden, int depth, const NameOrder &order,
                          SortScratch &scratch)
{
    QList<FileNode> nodes;
    QDirIterator it(folder, listingFilters);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = info.fileName();
        if (!showHidden && isHiddenName(name))
            continue;
        FileNode node{info.filePath(), isRealFolder(info), std::nullopt, linkTargetOf(info)};
        if (node.isDirectory && depth < FileTree::MaxOpenedDepth && !FileTree::treeSkipFolderNames().contains(name))
            node.children = loadLevel(node.path, showHidden, depth + 1, order, scratch);
        nodes.append(std::move(node));
    }
    sortWith(nodes, order, scratch);
    return nodes;
}

QCollator fileNameCollator()
{
    // The C locale has no collation rules (Qt compares code points there);
    // names then follow the common rules of English.
    const QLocale user;
    QCollator collator{user.language() == QLocale::C ? QLocale(QLocale::English) : user};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

namespace FileTree {

const QSet<QString> &treeSkipFolderNames()
{
    static const QSet<QString> names{
        QStringLiteral(".git"),    QStringLiteral("node_modules"), QStringLiteral("build"),
        QStringLiteral(".build"),  QStringLiteral("DerivedData"),  QStringLiteral("Pods"),
        QStringLiteral("venv"),    QStringLiteral(".venv"),        QStringLiteral("__pycache__"),
        QStringLiteral(".gradle"), QStringLiteral("target"),       QStringLiteral("dist"),
    };
    return names;
}

QList<FileNode> loadFileTree(const QString &folder, bool showHidden, int depth)
{
    // One collator per load: building one reads the locale, and a collator
    // must not be shared between threads.
    const NameOrder order(fileNameCollator());
    SortScratch scratch;
    return loadLevel(folder, showHidden, depth, order, scratch);
}

void sortFileNodes(QList<FileNode> &nodes)
{
    SortScratch scratch;
    sortWith(nodes, NameOrder(fileNameCollator()), scratch);
}

void collectSubfolders(const QString &folder, QStringList &into)
{
    QDirIterator it(folder, listingFilters);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (isHiddenName(info.fileName()) || !isRealFolder(info))
            continue;
        into.append(info.filePath());
        collectSubfolders(info.filePath(), into);
    }
}

QStringList moveDestinations(const QString &item, const QString &root)
{
    QStringList folders{root};
    collectSubfolders(root, folders);
    const QString itemPrefix = item + QLatin1Char('/');
    QStringList kept;
    for (const QString &folder : std::as_const(folders)) {
        if (folder == root || !(folder + QLatin1Char('/')).startsWith(itemPrefix))
            kept.append(folder);
    }
    return kept;
}

} // namespace FileTree
