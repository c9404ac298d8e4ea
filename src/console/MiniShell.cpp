/*
 * Runs seven small shell commands on files inside this process, through POSIX calls, and returns
 * what they print, failures included, as one text. The entry point looks the command up in a
 * table; the command splits its words into options and operands, resolves typed paths against the
 * caller's context and hands the work to the file helpers. The helpers that remove, copy, move or
 * create report 0 or an errno value, which is turned into words only when the answer is built.
 * Moving and copying share one routine, which replaces an existing item by way of temporary names
 * beside it. Nothing but constant tables outlives a call.
 */
#include "console/MiniShell.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MiniShell {

namespace {

// Takes the error number as a value because errno itself may change with the next system call;
// callers save it before they clean up.
QString describe(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString &path)
{
    // The result is a temporary: its constData() may be used within the calling expression, but
    // must not be kept in a pointer beyond it.
    return QFile::encodeName(path);
}

// Describes a link itself, not its target. `info` is filled only on success, so check the result
// before reading it.
bool lstatAt(const QString &path, struct stat *info)
{
    return ::lstat(native(path).constData(), info) == 0;
}

// Links followed, like the shell's test -d.
bool isDirectory(const QString &path)
{
    struct stat info;
    return ::stat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Something is there, a dangling link included.
bool existsNoFollow(const QString &path)
{
    struct stat info;
    return lstatAt(path, &info);
}

// The check for a closing slash keeps a folder such as "/" from giving "//name".
QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Closing slashes are dropped first, so "/p/src/" gives "src" and not an empty name. The size
// check leaves a lone "/" as it is.
QString lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed.section(u'/', -1);
}

// "/p/src/" gives "/p", and "/p" gives "/". The root is its own parent, which makePath relies on
// to end its climb.
QString parentOf(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash <= 0)
        return u"/"_qs;
    return trimmed.left(slash);
}

// Code-point order, no locale: "B" before "a".
bool codePointLess(const QString &a, const QString &b)
{
    // Comparing the QStrings directly would order UTF-16 units, which puts U+1F600 (stored as a
    // surrogate pair from D83D) before U+FF01. UCS-4 compares whole code points.
    return a.toUcs4() < b.toUcs4();
}

// --- removal and copying, never through a link ---

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    // Called by nftw for each entry. remove() takes files as well as empty folders; a result other
    // than 0 stops the walk, and nftw passes that errno value back to removeTree.
    return ::remove(path) == 0 ? 0 : errno;
}

// 0 on success, else errno. A link is removed itself, never followed.
int removeTree(const QString &path)
{
    struct stat info;
    if (!lstatAt(path, &info))
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(native(path).constData()) == 0 ? 0 : errno;
    // nftw can also fail by itself with -1. Clearing errno first makes sure that a stale value is
    // not reported; if none was set, EIO stands in, so that a failure never looks like 0.
    errno = 0;
    // FTW_DEPTH visits the content before its folder, which must be empty to be removed. FTW_PHYS
    // keeps the walk from following links out of the tree.
    const int result = ::nftw(native(path).constData(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
    if (result == 0)
        return 0;
    return result > 0 ? result : (errno ? errno : EIO);
}

// Copies the content and the permission bits, the latter still subject to the umask. Returns 0 or
// the first error; a partly written target is left for the caller to remove.
int copyFile(const QString &from, const QString &to)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat info;
    ::fstat(in, &info);
    // O_EXCL refuses a name that is already taken, a link included, so an existing file is neither
    // overwritten nor written through.
    const int out = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (got == 0)
            break;
        // write() may take fewer bytes than it was given. If 65536 were read and 40000 written,
        // the next round sends the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            done += put;
        }
        // The break after a failed write leaves just the inner loop; without this check the outer
        // one would go on reading.
        if (error)
            break;
    }
    ::close(in);
    // Some file systems report a failed write only on close, so its result counts too, unless an
    // earlier error already explains the failure.
    if (::close(out) != 0 && !error)
        error = errno;
    return error;
}

// Files and folders with their content; links inside a folder are copied as
// links, so a copy never wanders out through one.
int copyTree(const QString &from, const QString &to, bool top)
{
    struct stat info;
    // `top` marks the item the user named: if that is a link, its target is copied. The recursive
    // calls pass false, so links found inside are seen as links.
    const bool ok = top ? ::stat(native(from).constData(), &info) == 0 : lstatAt(from, &info);
    if (!ok)
        return errno;
    if (S_ISLNK(info.st_mode)) {
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlink(native(from).constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return errno;
        // readlink adds no terminator and returns the length, so the array is cut to it. The
        // link's text is then reused unchanged: a relative link stays relative, now to its new
        // place.
        target.truncate(length);
        return ::symlink(target.constData(), native(to).constData()) == 0 ? 0 : errno;
    }
    if (!S_ISDIR(info.st_mode))
        return copyFile(from, to);
    // mkdir fails when the name exists, so a copy does not merge into a folder that is already
    // there.
    if (::mkdir(native(to).constData(), info.st_mode & 0777) != 0)
        return errno;
    DIR *dir = ::opendir(native(from).constData());
    if (!dir)
        return errno;
    int error = 0;
    while (struct dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == u"." || name == u"..")
            continue;
        // The first failure ends the copy and travels up through the recursion. What was copied by
        // then stays, and moveItem's callers or moveItem itself remove it.
        error = copyTree(joinPath(from, name), joinPath(to, name), false);
        if (error)
            break;
    }
    ::closedir(dir);
    return error;
}

// Expects `to` to be free: rename would silently replace a file there. moveOrCopyItem checks this,
// and replaceItem passes names it has just generated or vacated.
int moveItem(const QString &from, const QString &to, bool copy)
{
    if (copy)
        return copyTree(from, to, true);
    // Within one file system rename moves a whole tree in a single step, links unchanged. For any
    // error but EXDEV nothing has moved, so there is nothing to undo.
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return 0;
    if (errno != EXDEV)
        return errno;
    // Another file system: copy, then remove the original.
    if (const int error = copyTree(from, to, false)) {
        // The original is still whole here; only the partial copy has to go.
        removeTree(to);
        return error;
    }
    return removeTree(from);
}

// A free name beside `path` for a transfer that must not touch it yet.
QString siblingName(const QString &path, const char *purpose)
{
    // The name lies in the same folder, hence normally on the same file system, so the later
    // renames need no copying. "/p/a.txt" gives "/p/.~a.txt.incoming-" and 12 hex digits; the
    // leading dot hides it from a plain ls.
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
    return joinPath(parentOf(path), u".~"_qs + lastComponent(path) + u'.' + QString::fromLatin1(purpose) + u'-' + id);
}

// Replaces what is at `to` only once the transfer has worked: into a
// temporary name first, then renamed over; the old item is restored when the
// last step fails.
int replaceItem(const QString &from, const QString &to, bool copy)
{
    const QString incoming = siblingName(to, "incoming");
    // The slow part that is likely to fail, perhaps a copy across file systems, happens while the
    // item at `to` is still untouched.
    if (const int error = moveItem(from, incoming, copy)) {
        removeTree(incoming);
        return error;
    }
    struct stat old;
    // lstat makes a link to a folder count as a link, so the rename replaces the link and not the
    // folder. rename also replaces a file in one step, without a moment in which the name is
    // missing.
    const bool oldIsFolder = lstatAt(to, &old) && S_ISDIR(old.st_mode);
    if (!oldIsFolder && ::rename(native(incoming).constData(), native(to).constData()) == 0)
        return 0;
    // Reached for an old folder, or when the direct rename failed, for example with a new folder
    // over an old file. The old item is set aside so that its name is free.
    const QString previous = siblingName(to, "previous");
    if (::rename(native(to).constData(), native(previous).constData()) != 0) {
        const int error = errno;
        // A copy can simply be thrown away, but after a move `incoming` is the user's only
        // version, so it goes back to where it came from.
        copy ? removeTree(incoming) : moveItem(incoming, from, false);
        return error;
    }
    if (::rename(native(incoming).constData(), native(to).constData()) != 0) {
        // errno is saved before the rollback, whose own calls could overwrite it. The old item
        // gets its name back first, then the new one is undone.
        const int error = errno;
        ::rename(native(previous).constData(), native(to).constData());
        copy ? removeTree(incoming) : moveItem(incoming, from, false);
        return error;
    }
    // The replacement is already in place, so a failure to delete the old item does not turn the
    // result into an error.
    removeTree(previous);
    return 0;
}

// --- ls helpers ---

QDateTime modificationDate(const QString &path, bool *known)
{
    struct stat info;
    if (!lstatAt(path, &info)) {
        *known = false;
        return QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    }
    *known = true;
    // Milliseconds since the epoch: 5 s and 250000000 ns give 5250. For a link this is the link's
    // own date.
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
}

// Sorts newest first. The dates are read once up front, since a file changed during the sort would
// otherwise give the comparison contradictory answers.
void sortListingEntries(QStringList &names, const QString &folder)
{
    std::vector<std::pair<qint64, QString>> dated;
    for (const QString &name : names) {
        bool known = false;
        const QDateTime date = modificationDate(joinPath(folder, name), &known);
        // An entry whose date can't be read, such as one deleted since the folder was listed, gets
        // the smallest value and so ends up last.
        dated.emplace_back(known ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), name);
    }
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    names.clear();
    for (const auto &entry : dated)
        names.append(entry.second);
}

// The type mark follows links while size and date do not: a link to a folder shows "d" and a
// closing slash, but the link's own size and date.
QString longListingLine(const QString &name, const QString &folder, bool human)
{
    const QString path = joinPath(folder, name);
    const bool folderEntry = isDirectory(path);
    struct stat info;
    const bool known = lstatAt(path, &info);
    const qint64 size = known ? qint64(info.st_size) : 0;
    bool dateKnown = false;
    const QDateTime date = modificationDate(path, &dateKnown);
    // Sizes are padded on the left to 8 characters to line up in a column: 512 becomes five spaces
    // and "512". Longer texts are not cut.
    const QString sizeText = human ? humanReadableSize(size) : QString::number(size);
    const QString dateText = QLocale::system().toString(date.toLocalTime(), u"dd MMM HH:mm"_qs);
    return (folderEntry ? u"d"_qs : u"-"_qs) + u"  "_qs + sizeText.rightJustified(8, u' ') + u"  "_qs + dateText
           + u"  "_qs + name + (folderEntry ? u"/"_qs : QString());
}

// Maps long options to the letters that the commands test for, so "--force" and "-f" end up as the
// same entry. A new long option needs a letter its command handles.
const QHash<QString, QChar> &longOptionsFor(const QString &command)
{
    static const QHash<QString, QHash<QString, QChar>> tables{
        {u"ls"_qs, {{u"--all"_qs, u'a'}, {u"--long"_qs, u'l'}, {u"--reverse"_qs, u'r'}}},
        {u"cat"_qs, {{u"--number"_qs, u'n'}, {u"--squeeze-blank"_qs, u's'}}},
        {u"mkdir"_qs, {{u"--parents"_qs, u'p'}, {u"--verbose"_qs, u'v'}}},
        {u"rm"_qs, {{u"--recursive"_qs, u'r'}, {u"--force"_qs, u'f'}, {u"--verbose"_qs, u'v'}}},
        {u"mv"_qs, {{u"--force"_qs, u'f'}, {u"--verbose"_qs, u'v'}}},
        {u"cp"_qs, {{u"--recursive"_qs, u'r'}, {u"--force"_qs, u'f'}, {u"--verbose"_qs, u'v'}}},
        {u"touch"_qs, {{u"--no-create"_qs, u'c'}}},
    };
    // Static because a reference to it is returned for commands without a table.
    static const QHash<QString, QChar> none;
    const auto found = tables.constFind(command);
    return found == tables.constEnd() ? none : *found;
}

// "<command>: <operand>: <why>", the form of every failure that names what it failed on.
QString operandFailure(const QString &command, const QString &operand, const QString &why)
{
    return command + u": "_qs + operand + u": "_qs + why;
}

// How a built-in that works operand by operand answers: the parse's
// message, `missing` without an operand, else the line each operand gives
// (when it gives one), joined.
template<typename LineFor>
QString eachOperand(const ParsedOptions &parsed, const QString &missing, LineFor lineFor)
{
    // A parse message ends the command before it has touched any operand, so a mistyped option
    // changes nothing on disk.
    if (parsed.message)
        return *parsed.message;
    if (parsed.operands.isEmpty())
        return missing;
    QStringList lines;
    for (const QString &operand : parsed.operands) {
        // One operand's failure is just another line, and the remaining operands are still
        // handled. No value means silent success and adds no empty line.
        if (const std::optional<QString> line = lineFor(operand))
            lines.append(*line);
    }
    return lines.join(u'\n');
}

ParsedOptions parse(const QStringList &words, const QString &letters, const QString &command)
{
    return parseBuiltinOptions(words, letters, longOptionsFor(command), command);
}

// The shared work of mv and cp: fix the final target, refuse what can't work, then transfer or
// replace. An empty result means success, or that there was nothing to do.
QString moveOrCopyItem(const QString &source, const QString &destination, const QSet<QChar> &options,
                       const QString &command, bool copy, const ConsolePathContext &context)
{
    const QString from = resolveProjectPath(source, context);
    QString to = resolveProjectPath(destination, context);
    // As in a shell, an existing folder as destination receives the item: "a.txt" to "docs"
    // becomes "docs/a.txt". The checks below must therefore use this final path.
    if (isDirectory(to))
        to = joinPath(to, lastComponent(from));
    if (copy && isDirectory(from)) {
        const QString fromReal = resolvedPhysicalPath(from);
        const QString toReal = resolvedPhysicalPath(to);
        // Otherwise copyTree would keep meeting its own output in the folder it reads. The added
        // slash limits the match to real descendants: "/p/src/x" lies in "/p/src", "/p/src2" does
        // not.
        if (toReal == fromReal || toReal.startsWith(fromReal + u'/'))
            return command + u": cannot copy a folder into itself"_qs;
    }
    int error = 0;
    if (existsNoFollow(to)) {
        // Tested before -f, so with both options the existing item is kept.
        if (options.contains(u'n'))
            return {};
        if (!options.contains(u'f'))
            return operandFailure(command, destination, u"already exists (use -f to replace)"_qs);
        // Source and target resolve to the same path, so there is nothing to replace; moving an
        // item over itself ends here without a message.
        if (resolvedPhysicalPath(to) == resolvedPhysicalPath(from))
            return {};
        error = replaceItem(from, to, copy);
    } else {
        error = moveItem(from, to, copy);
        if (error && copy)
            removeTree(to); // no half copy left behind
    }
    if (error)
        return command + u": "_qs + describe(error);
    if (options.contains(u'v'))
        return source + u" -> "_qs + destination;
    return {};
}

// mkdir -p with the system's reason for a failure.
int makePath(const QString &path)
{
    if (isDirectory(path))
        return 0;
    const QString parent = parentOf(path);
    // Climbs until a folder exists and creates the missing ones on the way back. For "/p/a/b" with
    // only "/p" present, "a" is made before "b".
    if (parent != path && !isDirectory(parent)) {
        if (const int error = makePath(parent))
            return error;
    }
    if (::mkdir(native(path).constData(), 0777) == 0)
        return 0;
    // Another process may have created the folder since the check above; that is as good as having
    // made it here.
    return (errno == EEXIST && isDirectory(path)) ? 0 : errno;
}

} // namespace

// Sorts words into option letters and operands, in which options may also follow operands. On the
// first unknown option it returns at once with `message` set, so callers must look at that before
// using the rest.
ParsedOptions parseBuiltinOptions(const QStringList &words, const QString &letters,
                                  const QHash<QString, QChar> &longOptions, const QString &command)
{
    ParsedOptions parsed;
    for (const QString &word : words) {
        if (word == u"--")
            continue;
        if (word.startsWith(u"--")) {
            const auto found = longOptions.constFind(word);
            if (found == longOptions.constEnd()) {
                parsed.message = command + u": unknown option "_qs + word;
                return parsed;
            }
            parsed.options.insert(*found);
            continue;
        }
        // Letters may be bundled: "-rf" adds r and f. A lone "-" is too short to be an option and
        // becomes an operand.
        if (word.startsWith(u'-') && word.size() >= 2) {
            for (const QChar c : word.mid(1)) {
                if (!letters.contains(c)) {
                    parsed.message = command + u": unknown option -"_qs + c;
                    return parsed;
                }
                parsed.options.insert(c);
            }
            continue;
        }
        parsed.operands.append(word);
    }
    return parsed;
}

// Steps of 1024 with one decimal: 1023 gives "1023B", 1536 "1.5K" and 1048576 "1.0M". G is the
// largest unit, so 2 TiB reads "2048.0G".
QString humanReadableSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + u'B';
    double value = double(bytes) / 1024.0;
    char unit = 'K';
    for (const char next : {'M', 'G'}) {
        if (value < 1024.0)
            break;
        value /= 1024.0;
        unit = next;
    }
    return QString::asprintf("%.1f%c", value, unit);
}

// What `cat` shows at most: a console card is no place for more.
constexpr qint64 CatLimitBytes = 8 * 1024 * 1024;

// Returns either the whole text or a reason, never a part of the file. Each early return closes
// the descriptor first.
TextRead readUtf8File(const QString &path)
{
    // Without blocking: a FIFO or a device in the project would hold the
    // console for good. Only regular files are read, and only so much.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {std::nullopt, describe(errno)};
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        return {std::nullopt, folder ? describe(EISDIR) : u"Not a regular file"_qs};
    }
    // Turns large files away before anything is read; the size is taken from the open descriptor,
    // so it belongs to the file that will be read.
    if (info.st_size > CatLimitBytes) {
        ::close(fd);
        return {std::nullopt, u"Too large to show here (over %1)"_qs.arg(humanReadableSize(CatLimitBytes))};
    }
    QByteArray bytes;
    char buffer[65536];
    // Counts what really arrives, since the file may grow after the size check. The loop ends once
    // the limit is passed, so memory use exceeds it by one buffer at most.
    while (bytes.size() <= CatLimitBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return {std::nullopt, describe(error)};
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(fd);
    if (bytes.size() > CatLimitBytes) // it grew while being read
        return {std::nullopt, u"Too large to show here (over %1)"_qs.arg(humanReadableSize(CatLimitBytes))};
    // All bytes are decoded in a single call, so no state has to carry over. Invalid UTF-8 is
    // reported as an error instead of being shown with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {std::nullopt, describe(EILSEQ)};
    return {text, {}};
}

QString builtinLs(const QStringList &arguments, const ConsolePathContext &context)
{
    const ParsedOptions parsed = parse(arguments, u"altrh"_qs, u"ls"_qs);
    if (parsed.message)
        return *parsed.message;
    const QSet<QChar> &o = parsed.options;
    const bool typed = !parsed.operands.isEmpty();
    const QString folder = typed ? resolveProjectPath(parsed.operands.first(), context) : context.currentDirectory;
    // Checked before the folder is opened. It also covers a call without operands, where the
    // current directory itself is tested.
    if (!isInsideProjectFolder(folder, context.projectRoot))
        return u"ls: "_qs + (typed ? parsed.operands.first() : folder)
               + u": outside the project — the project folder is the top level"_qs;

    DIR *dir = ::opendir(native(folder).constData());
    if (!dir)
        return operandFailure(u"ls"_qs, folder, describe(errno));
    QStringList names;
    while (struct dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == u"." || name == u"..")
            continue;
        if (!o.contains(u'a') && name.startsWith(u'.'))
            continue;
        names.append(name);
    }
    ::closedir(dir);
    // Also the answer when the folder holds nothing but dot files and -a was not given.
    if (names.isEmpty())
        return u"(empty)"_qs;

    if (o.contains(u't')) {
        // Equal dates keep the order the folder lists them in.
        sortListingEntries(names, folder);
    } else {
        std::sort(names.begin(), names.end(), codePointLess);
    }
    // Reverses whichever order was chosen above: with -t the oldest entry comes first, without it
    // the names run backwards.
    if (o.contains(u'r'))
        std::reverse(names.begin(), names.end());

    QStringList lines;
    for (const QString &name : names) {
        // -h matters only here, as the short form shows no sizes.
        if (o.contains(u'l'))
            lines.append(longListingLine(name, folder, o.contains(u'h')));
        else
            lines.append(isDirectory(joinPath(folder, name)) ? name + u'/' : name);
    }
    return lines.join(u'\n');
}

// What cat shows of a file's text with its options.
QString catShown(QString text, const QSet<QChar> &o)
{
    if (o.contains(u'E')) {
        QStringList pieces = text.split(u'\n');
        for (QString &piece : pieces)
            piece += u'$';
        text = pieces.join(u'\n');
    }
    if (o.contains(u'n') || o.contains(u'b') || o.contains(u's')) {
        const QStringList pieces = text.split(u'\n');
        QStringList kept;
        for (const QString &line : pieces) {
            // Compares with the last line kept, so a run of empty lines shrinks to one: "a", "",
            // "", "b" becomes "a", "", "b". This runs before numbering, so dropped lines use up no
            // number.
            if (o.contains(u's') && line.isEmpty() && !kept.isEmpty() && kept.last().isEmpty())
                continue;
            kept.append(line);
        }
        if (o.contains(u'n') || o.contains(u'b')) {
            // With -b empty lines get a blank column and do not advance the counter: "a", "", "b"
            // are numbered 1, none, 2. -b wins when -n is given too.
            int counter = 0;
            for (QString &line : kept) {
                if (o.contains(u'b') && line.isEmpty())
                    line = u"      \t"_qs;
                else
                    line = QString::asprintf("%6d\t", ++counter) + line;
            }
        }
        text = kept.join(u'\n');
    }
    return text;
}

QString builtinCat(const QStringList &arguments, const ConsolePathContext &context)
{
    const ParsedOptions parsed = parse(arguments, u"nbsE"_qs, u"cat"_qs);
    return eachOperand(parsed, u"cat: missing filename"_qs, [&](const QString &operand) {
        const TextRead read = readUtf8File(resolveProjectPath(operand, context));
        if (!read.text)
            return operandFailure(u"cat"_qs, operand, read.error);
        return catShown(*read.text, parsed.options);
    });
}

QString builtinMkdir(const QStringList &arguments, const ConsolePathContext &context)
{
    const ParsedOptions parsed = parse(arguments, u"pv"_qs, u"mkdir"_qs);
    const bool parents = parsed.options.contains(u'p');
    return eachOperand(parsed, u"mkdir: missing operand"_qs, [&](const QString &operand) -> std::optional<QString> {
        const QString path = resolveProjectPath(operand, context);
        // makePath creates missing parents and accepts an existing folder. Without -p both cases
        // are refused here first, which leaves it just the last folder to make.
        if (!parents) {
            if (existsNoFollow(path))
                return operandFailure(u"mkdir"_qs, operand, u"File exists"_qs);
            if (!isDirectory(parentOf(path)))
                return operandFailure(u"mkdir"_qs, operand, u"No such file or directory"_qs);
        }
        if (const int error = makePath(path))
            return operandFailure(u"mkdir"_qs, operand, describe(error));
        if (parsed.options.contains(u'v'))
            return u"mkdir: created directory '"_qs + operand + u'\'';
        return std::nullopt;
    });
}

QString builtinRm(const QStringList &arguments, const ConsolePathContext &context)
{
    const ParsedOptions parsed = parse(arguments, u"rRfvd"_qs, u"rm"_qs);
    const QSet<QChar> &o = parsed.options;
    const bool force = o.contains(u'f');
    const bool recursive = o.contains(u'r') || o.contains(u'R');
    // With -f a call without operands is silent; the empty text takes the place of the usual
    // complaint.
    const QString missing = force ? QString() : u"rm: missing operand"_qs;
    return eachOperand(parsed, missing, [&](const QString &operand) -> std::optional<QString> {
        const QString path = resolveProjectPath(operand, context);
        struct stat info;
        if (::stat(native(path).constData(), &info) != 0) {
            if (force)
                return std::nullopt;
            return operandFailure(u"rm"_qs, operand, u"No such file or directory"_qs);
        }
        // `info` comes from stat, which follows links, so a link to a folder needs -r as well,
        // even though only the link is removed.
        if (S_ISDIR(info.st_mode) && !recursive)
            return operandFailure(u"rm"_qs, operand, u"is a directory"_qs);
        // A link is removed itself; the folder it points to is left alone.
        if (const int error = removeTree(path)) {
            if (force)
                return std::nullopt;
            return operandFailure(u"rm"_qs, operand, describe(error));
        }
        if (o.contains(u'v'))
            return u"removed '"_qs + operand + u'\'';
        return std::nullopt;
    });
}

QString builtinMv(const QStringList &arguments, const ConsolePathContext &context)
{
    const ParsedOptions parsed = parse(arguments, u"fnv"_qs, u"mv"_qs);
    if (parsed.message)
        return *parsed.message;
    if (parsed.operands.size() != 2)
        return u"mv: usage: mv <src> <dst>"_qs;
    return moveOrCopyItem(parsed.operands.at(0), parsed.operands.at(1), parsed.options, u"mv"_qs, false, context);
}

QString builtinCp(const QStringList &arguments, const ConsolePathContext &context)
{
    const ParsedOptions parsed = parse(arguments, u"rRfnv"_qs, u"cp"_qs);
    if (parsed.message)
        return *parsed.message;
    if (parsed.operands.size() != 2)
        return u"cp: usage: cp <src> <dst>"_qs;
    const QString source = parsed.operands.at(0);
    const bool recursive = parsed.options.contains(u'r') || parsed.options.contains(u'R');
    // Refused before the destination is looked at. The test follows links, so a link to a folder
    // needs -r too, in line with copyTree following the item named.
    if (isDirectory(resolveProjectPath(source, context)) && !recursive)
        return operandFailure(u"cp"_qs, source, u"is a directory (use -r)"_qs);
    return moveOrCopyItem(source, parsed.operands.at(1), parsed.options, u"cp"_qs, true, context);
}

QString builtinTouch(const QStringList &arguments, const ConsolePathContext &context)
{
    const ParsedOptions parsed = parse(arguments, u"ca"_qs, u"touch"_qs);
    return eachOperand(parsed, u"touch: missing operand"_qs, [&](const QString &operand) -> std::optional<QString> {
        const QString path = resolveProjectPath(operand, context);
        if (existsNoFollow(path)) {
            ::utimensat(AT_FDCWD, native(path).constData(), nullptr, 0);
            return std::nullopt;
        }
        if (parsed.options.contains(u'c'))
            return std::nullopt;
        // Without O_TRUNC, a file that another process creates after the check above keeps its
        // content.
        const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return operandFailure(u"touch"_qs, operand, u"cannot create"_qs);
        ::close(fd);
        return std::nullopt;
    });
}

namespace {

using Builtin = QString (*)(const QStringList &arguments, const ConsolePathContext &context);

// Each built-in under its command word.
const QHash<QString, Builtin> &builtins()
{
    // Built on the first call and then shared by isBuiltin and run, so the two agree on what a
    // built-in is. A new command has to be entered here to be reachable.
    static const QHash<QString, Builtin> table{
        {u"ls"_qs, &builtinLs}, {u"cat"_qs, &builtinCat}, {u"mkdir"_qs, &builtinMkdir}, {u"rm"_qs, &builtinRm},
        {u"mv"_qs, &builtinMv}, {u"cp"_qs, &builtinCp},   {u"touch"_qs, &builtinTouch},
    };
    return table;
}

} // namespace

bool isBuiltin(const QString &command)
{
    return builtins().contains(command);
}

QString run(const QString &command, const QStringList &arguments, const ConsolePathContext &context)
{
    // value() gives a null pointer for an unknown word, which leads to the message below instead
    // of a call.
    if (const Builtin builtin = builtins().value(command))
        return builtin(arguments, context);
    return command + u": not a built-in"_qs;
}

} // namespace MiniShell
