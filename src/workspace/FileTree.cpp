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

    // Appends the byte form of `name` to `into`; false, leaving `into` with
    // a partial key, when the name needs the collator.
    bool appendAsciiKey(QStringView name, QByteArray &into) const
    {
        if (!m_ascii)
            return false;
        for (qsizetype i = 0; i < name.size();) {
            const char16_t c = name[i].unicode();
            if (c >= u'0' && c <= u'9') {
                qsizetype end = i;
                while (end < name.size() && name[end] >= u'0' && name[end] <= u'9')
                    ++end;
                qsizetype first = i;
                while (first + 1 < end && name[first] == u'0')
                    ++first;
                const qsizetype digits = end - first;
                if (digits > MaxDigits)
                    return false;
                // A longer run is a larger number: the length goes first.
                into.append(char(DigitRunByte + digits));
                for (qsizetype d = first; d < end; ++d)
                    into.append(char(name[d].unicode()));
                i = end;
                continue;
            }
            if (c >= u'a' && c <= u'z')
                into.append(char(LetterByte + (c - u'a')));
            else if (c >= u'A' && c <= u'Z')
                into.append(char(LetterByte + (c - u'A')));
            else if (c >= 0x20 && c < 0x7f)
                into.append(char(m_markByte[c]));
            else
                return false;
            ++i;
        }
        return true;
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

void sortWith(QList<FileNode> &nodes, const NameOrder &order)
{
    if (nodes.size() < 2)
        return;
    // Each name becomes a sort key once, and the sort compares keys as
    // bytes: comparing through the collator walked both names again at every
    // one of the n log n comparisons, the largest cost of a big folder. The
    // keys of one folder share one buffer; a folder with a name outside
    // printable ASCII takes the collator's keys for all its names, which
    // order exactly as its compare does.
    struct Keyed
    {
        bool isDirectory;
        qsizetype keyStart;
        qsizetype keyLength;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(nodes.size()));
    QByteArray keys;
    keys.reserve(nodes.size() * 16);
    bool ascii = true;
    for (qsizetype i = 0; i < nodes.size() && ascii; ++i) {
        const qsizetype start = keys.size();
        ascii = order.appendAsciiKey(nameOf(nodes.at(i)), keys);
        keyed.push_back(Keyed{nodes.at(i).isDirectory, start, keys.size() - start, i});
    }
    const auto folderFirst = [](const Keyed &a, const Keyed &b) { return a.isDirectory && !b.isDirectory; };
    if (ascii) {
        const char *bytes = keys.constData();
        std::stable_sort(keyed.begin(), keyed.end(), [bytes, folderFirst](const Keyed &a, const Keyed &b) {
            if (a.isDirectory != b.isDirectory)
                return folderFirst(a, b);
            return std::string_view(bytes + a.keyStart, size_t(a.keyLength))
                   < std::string_view(bytes + b.keyStart, size_t(b.keyLength));
        });
    } else {
        std::vector<QCollatorSortKey> collated;
        collated.reserve(size_t(nodes.size()));
        keyed.clear();
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            collated.push_back(order.collator().sortKey(nodes.at(i).name()));
            keyed.push_back(Keyed{nodes.at(i).isDirectory, 0, 0, i});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [&collated, folderFirst](const Keyed &a, const Keyed &b) {
            if (a.isDirectory != b.isDirectory)
                return folderFirst(a, b);
            return collated[size_t(a.index)].compare(collated[size_t(b.index)]) < 0;
        });
    }
    QList<FileNode> sorted;
    sorted.reserve(nodes.size());
    for (const Keyed &entry : keyed)
        sorted.append(std::move(nodes[entry.index]));
    nodes = std::move(sorted);
}

QList<FileNode> loadLevel(const QString &folder, bool showHidden, int depth, const NameOrder &order)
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
            node.children = loadLevel(node.path, showHidden, depth + 1, order);
        nodes.append(std::move(node));
    }
    sortWith(nodes, order);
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
    return loadLevel(folder, showHidden, depth, order);
}

void sortFileNodes(QList<FileNode> &nodes)
{
    sortWith(nodes, NameOrder(fileNameCollator()));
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
