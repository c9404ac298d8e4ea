#include "workspace/FileTree.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

QStringView nameOf(const QString &path)
{
    return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The working memory of a load, kept from its first folder to its last so
// that listing and sorting a folder allocates nothing of its own once the
// widest one is seen. A folder's entries, their keys and the bytes of the
// keys sit on top of stacks while it is listed; its subfolders push theirs
// above and take them off again before the next entry comes.
struct LoadScratch
{
    struct Keyed
    {
        // The key's first sixteen bytes, big-endian and zero-padded (no
        // key holds a zero byte), so most comparisons end on two integer
        // compares.
        quint64 head;
        quint64 head2;
        quint32 keyStart;
        quint32 keyLength;
        quint32 index;
        bool isDirectory;
    };
    std::vector<FileNode> nodes;
    std::vector<Keyed> keyed;
    std::vector<char> keys;
    size_t keysUsed = 0;
    std::vector<QCollatorSortKey> collated;
};

// Where one folder's entries start on the stacks, and whether all its names
// so far have byte keys.
struct LevelStart
{
    size_t node;
    size_t keys;
    bool ascii = true;
};

// A folder sorts before every file: the key's first byte says which it is.
constexpr char FolderKeyByte = 1;
constexpr char FileKeyByte = 2;

// Puts `node` on top of the folder's entries, with its byte key while every
// name of the folder has one.
void push(LoadScratch &scratch, LevelStart &level, const NameOrder &order, FileNode node, QStringView name)
{
    LoadScratch::Keyed keyed{0, 0, 0, 0, quint32(scratch.nodes.size() - level.node), node.isDirectory};
    if (level.ascii) {
        // The kind byte, the name's bytes and sixteen zeros to read the
        // heads from.
        const size_t room = scratch.keysUsed + 1 + 2 * size_t(name.size()) + 16;
        if (scratch.keys.size() < room)
            scratch.keys.resize(std::max(room, 2 * scratch.keys.size()));
        char *key = scratch.keys.data() + scratch.keysUsed;
        key[0] = node.isDirectory ? FolderKeyByte : FileKeyByte;
        const qsizetype length = order.writeAsciiKey(name, key + 1);
        level.ascii = length >= 0;
        if (level.ascii) {
            std::memset(key + 1 + length, 0, 16);
            keyed.head = qFromBigEndian<quint64>(key);
            keyed.head2 = qFromBigEndian<quint64>(key + 8);
            keyed.keyStart = quint32(scratch.keysUsed);
            keyed.keyLength = quint32(length + 1);
            scratch.keysUsed += size_t(length + 1);
        }
    }
    scratch.nodes.push_back(std::move(node));
    scratch.keyed.push_back(keyed);
}

// Takes the folder's entries off the stacks as one list in name order.
QList<FileNode> takeSorted(LoadScratch &scratch, const LevelStart &level, const NameOrder &order)
{
    // Each name becomes a sort key once, and the sort compares keys as
    // bytes: comparing through the collator walked both names again at every
    // one of the n log n comparisons, the largest cost of a big folder. A
    // folder with a name outside printable ASCII takes the collator's keys
    // for all its names, which order exactly as its compare does. Ties fall
    // to the listing order, so an unstable sort (which needs no buffer)
    // gives the stable order.
    using Keyed = LoadScratch::Keyed;
    const auto first = scratch.keyed.begin() + std::ptrdiff_t(level.node);
    if (level.ascii) {
        const char *keys = scratch.keys.data();
        std::sort(first, scratch.keyed.end(), [keys](const Keyed &a, const Keyed &b) {
            if (a.head != b.head)
                return a.head < b.head;
            if (a.head2 != b.head2)
                return a.head2 < b.head2;
            const quint32 skipA = std::min<quint32>(16, a.keyLength);
            const quint32 skipB = std::min<quint32>(16, b.keyLength);
            const int rest = std::string_view(keys + a.keyStart + skipA, a.keyLength - skipA)
                                 .compare(std::string_view(keys + b.keyStart + skipB, b.keyLength - skipB));
            if (rest != 0)
                return rest < 0;
            return a.index < b.index;
        });
    } else {
        std::vector<QCollatorSortKey> &collated = scratch.collated;
        collated.clear();
        for (size_t i = level.node; i < scratch.nodes.size(); ++i)
            collated.push_back(order.collator().sortKey(scratch.nodes[i].name()));
        std::sort(first, scratch.keyed.end(), [&collated](const Keyed &a, const Keyed &b) {
            if (a.isDirectory != b.isDirectory)
                return a.isDirectory;
            const int compared = collated[a.index].compare(collated[b.index]);
            if (compared != 0)
                return compared < 0;
            return a.index < b.index;
        });
        collated.clear();
    }
    // Built at its final size, each entry moved once.
    QList<FileNode> sorted;
    sorted.reserve(qsizetype(scratch.nodes.size() - level.node));
    for (auto it = first; it != scratch.keyed.end(); ++it)
        sorted.append(std::move(scratch.nodes[level.node + it->index]));
    scratch.nodes.resize(level.node);
    scratch.keyed.resize(level.node);
    scratch.keysUsed = level.keys;
    return sorted;
}

// What a link names, read from it as written (readlinkat) so the browser
// can show where it leads; "?" when it cannot be read.
QString linkTextAt(int folder, const char *name)
{
    char buffer[4096];
    const ssize_t length = ::readlinkat(folder, name, buffer, sizeof buffer);
    if (length <= 0)
        return QStringLiteral("?");
    return QFile::decodeName(QByteArray(buffer, length));
}

// The folder's entries, read straight from it (no file-info objects: they
// cost more than the rest of the load together), each folder opened as
// far as the depth limit and the skip set allow. A folder below the one the
// load starts from is opened only as a folder and never through a link, so
// a FIFO or a link swapped in its place meanwhile is never read or followed.
QList<FileNode> loadLevel(int parent, const char *nativeName, const QString &folder, bool showHidden, int depth,
                          const NameOrder &order, LoadScratch &scratch)
{
    const int fd = ::openat(parent, nativeName,
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (parent == AT_FDCWD ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return {};
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return {};
    }
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    LevelStart level{scratch.nodes.size(), scratch.keysUsed};
    while (const dirent *entry = ::readdir(dir)) {
        const char *raw = entry->d_name;
        if (raw[0] == '.' && (!showHidden || raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status
            {
            };
            if (::fstatat(fd, raw, &status, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
        }
        // A name that is no text in the file names' encoding is left out,
        // as QDirIterator leaves it out: the path made from it would name
        // another file or none.
        const QString decoded = QFile::decodeName(raw);
        if (decoded.contains(QChar::ReplacementCharacter) && QFile::encodeName(decoded) != raw)
            continue;
        FileNode node{prefix + decoded, type == DT_DIR, std::nullopt, type == DT_LNK ? linkTextAt(fd, raw) : QString()};
        const QStringView name = nameOf(node.path);
        if (node.isDirectory && depth < FileTree::MaxOpenedDepth
            && !FileTree::treeSkipFolderNames().contains(name.toString()))
            node.children = loadLevel(fd, raw, node.path, showHidden, depth + 1, order, scratch);
        push(scratch, level, order, std::move(node), name);
    }
    ::closedir(dir);
    return takeSorted(scratch, level, order);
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
    LoadScratch scratch;
    return loadLevel(AT_FDCWD, QFile::encodeName(folder).constData(), folder, showHidden, depth, order, scratch);
}

void sortFileNodes(QList<FileNode> &nodes)
{
    const NameOrder order(fileNameCollator());
    LoadScratch scratch;
    LevelStart level{0, 0};
    for (FileNode &node : nodes) {
        const QString path = node.path;
        push(scratch, level, order, std::move(node), nameOf(path));
    }
    nodes = takeSorted(scratch, level, order);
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
