#include "conversation-model/ConversationStore.h"
#include "conversation-model/ConversationsMadeHere.h"

#include "conversation-model/ConversationFileLimit.h"
#include "project/ProjectFileReader.h"
#include "project/ProgramFolder.h"
#include "project/ProjectFiles.h"
#include "runtime/SideChannel.h"
#include "core/Graphemes.h"
#include "project/ProjectRoot.h"

#include <QCoro/QCoroFuture>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <vector>

namespace {

QString folderOf(const QString &root)
{
    return root + u'/' + QString::fromLatin1(SideChannel::Conversations);
}

} // namespace

ConversationStore::ConversationStore(ProjectRoot &root)
{
    m_writer.setMaxThreadCount(1);
    connect(&root, &ProjectRoot::vantleProjectChanged, this, &ConversationStore::projectChanged);
}

void ConversationStore::projectChanged()
{
    followOpenProject();
}

bool ConversationStore::followOpenProject()
{
    if (m_loadedRoot == currentProjectRootPath())
        return false;
    const bool hadAny = !m_conversations.isEmpty();
    refresh();
    // Said on the next turn: this runs inside whoever asked for the list.
    if (hadAny)
        QMetaObject::invokeMethod(this, &ConversationStore::conversationsChanged, Qt::QueuedConnection);
    return true;
}

void ConversationStore::refresh()
{
    // The list of another project is never shown for this one; a reread of
    // the same folder keeps showing what it had until the read lands.
    if (m_loadedRoot != currentProjectRootPath())
        m_conversations.clear();
    m_loadedRoot = currentProjectRootPath();
    m_writtenWhileReading.clear();
    m_reading = true;
    const quint64 generation = ++m_generation;
    m_read = QtConcurrent::run(&ConversationStore::readFolder, m_loadedRoot);
    auto *watcher = new QFutureWatcher<Listing>(this);
    connect(watcher, &QFutureWatcher<Listing>::finished, this, [this, watcher, generation] {
        adopt(generation, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(m_read);
}

void ConversationStore::adopt(quint64 generation, Listing listing)
{
    if (generation != m_generation || !m_reading)
        return;
    m_reading = false;
    QList<SavedConversation> found = std::move(listing.conversations);
    for (const SavedConversation &written : std::as_const(m_writtenWhileReading)) {
        found.removeIf([&](const SavedConversation &c) {
            return QFileInfo(c.sourceFile).absoluteFilePath() == written.sourceFile;
        });
        found.append(written);
    }
    m_writtenWhileReading.clear();
    std::stable_sort(found.begin(), found.end(),
                     [](const SavedConversation &a, const SavedConversation &b) { return a.updatedAt > b.updatedAt; });
    m_conversations = std::move(found);
    m_lastReadThread = listing.readOn;
    emit conversationsChanged();
}

QList<SavedConversation> ConversationStore::conversations()
{
    followOpenProject();
    return m_conversations;
}

QCoro::Task<std::optional<QList<SavedConversation>>> ConversationStore::listed()
{
    QPointer<ConversationStore> self(this);
    followOpenProject();
    // Another read can start while one is awaited (the project changed
    // again, a reread): the list is the one of the latest.
    while (self && self->m_reading) {
        const QFuture<Listing> reading = self->m_read;
        const quint64 generation = self->m_generation;
        co_await qCoro(reading).waitForFinished();
        if (!self)
            break;
        // The store's own watcher may not have had its turn yet.
        self->adopt(generation, reading.result());
    }
    if (!self)
        co_return std::nullopt;
    // A copy made here: QCoro moves from a member handed to co_return as it is.
    std::optional<QList<SavedConversation>> list(self->m_conversations);
    co_return list;
}

void ConversationStore::setClockForTesting(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QDateTime ConversationStore::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

qint64 ConversationStore::maxFileBytes()
{
    return ProjectFileReader::capFor(ProjectFileReader::Kind::Conversation);
}

QString ConversationStore::folderPath()
{
    return folderOf(currentProjectRootPath());
}

std::optional<QString> ConversationStore::title(const QList<TerminalLine> &lines)
{
    const auto prompt = std::find_if(
        lines.begin(), lines.end(), [](const TerminalLine &line) { return line.style == TerminalLine::Style::prompt; });
    if (prompt == lines.end())
        return std::nullopt;
    QString text = prompt->text.trimmed();
    if (text.startsWith(QLatin1String("$ ")))
        text = text.mid(2);
    if (text.startsWith(QLatin1String("agent ")))
        text = text.mid(6);
    const qsizetype clip = text.indexOf(QStringLiteral("  📎"));
    if (clip >= 0)
        text = text.left(clip);
    text = text.trimmed();
    if (text.isEmpty())
        return QString::fromLatin1(UntitledTitle);
    const QStringList characters = graphemeClusters(text);
    if (characters.size() <= 60)
        return text;
    return characters.mid(0, 60).join(QString()) + QStringLiteral("…");
}

ConversationStore::Listing ConversationStore::readFolder(const QString &root)
{
    const QDir folder(folderOf(root));
    QList<SavedConversation> found;
    if (folder.exists()) {
        // Newest first, so that the budget goes to the chats written last.
        // Each file's time is read once: a sort by QDir::Time converts it to
        // local time for every comparison.
        std::vector<std::pair<qint64, QFileInfo>> entries;
        for (const QFileInfo &entry :
             folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort)) {
            if (entry.suffix() == QLatin1String("json"))
                entries.emplace_back(entry.lastModified().toMSecsSinceEpoch(), entry);
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        // A cloned project can ship anything here: only regular files within
        // the conversation cap are read, never through a link out of the
        // project, and no more than the budget in all.
        const ProjectFileReader reader(ProjectFileReader::Kind::Conversation, root);
        qint64 budget = MaxListedBytes;
        for (const auto &[modified, entry] : entries) {
            const ProjectFileReader::Result read = reader.withCap(qMin(reader.cap(), budget)).read(entry.absoluteFilePath());
            if (!read.ok())
                continue;
            budget -= read.bytes.size();
            auto conversation = SavedConversation::decode(read.bytes);
            if (!conversation)
                continue;
            conversation->sourceFile = entry.absoluteFilePath();
            found.append(*conversation);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const SavedConversation &a, const SavedConversation &b) { return a.updatedAt > b.updatedAt; });
    return {found, QThread::currentThread()};
}

void ConversationStore::load()
{
    m_loadedRoot = currentProjectRootPath();
    // A read still under way on the pool is older than this one.
    ++m_generation;
    m_reading = false;
    m_writtenWhileReading.clear();
    Listing listing = readFolder(m_loadedRoot);
    m_conversations = std::move(listing.conversations);
    m_lastReadThread = listing.readOn;
    emit conversationsChanged();
}

std::optional<SavedConversation> ConversationStore::recordOf(const QUuid &id, const QDateTime &createdAt,
                                                             const QList<TerminalLine> &lines) const
{
    const auto heading = title(lines);
    if (!heading)
        return std::nullopt;
    SavedConversation record{id, *heading, createdAt, now(), {}, {}};
    record.lines.reserve(lines.size());
    for (const TerminalLine &line : lines)
        record.lines.append(SavedConversation::storedLine(line));
    return record;
}

QString ConversationStore::relativePathOf(const SavedConversation &record)
{
    return QString::fromLatin1(SideChannel::Conversations) + u'/' + record.fileName();
}

std::optional<QUuid> ConversationStore::save(const QUuid &id, const QDateTime &createdAt,
                                             const QList<TerminalLine> &lines, const QString &projectRoot)
{
    std::optional<SavedConversation> record = recordOf(id, createdAt, lines);
    if (!record)
        return std::nullopt;
    // After the saves still being written, never before them.
    m_writer.waitForDone();
    const ProjectFiles files = projectRoot.isEmpty() ? ProjectFiles::current() : ProjectFiles(projectRoot);
    // Never more than the list reads back: a chat with a huge reply stays in History.
    ConversationFileLimit::fit(*record, maxFileBytes());
    ProgramFolder::prepare(files);
    const bool written = files.write(relativePathOf(*record), record->encode());
    if (written)
        ConversationsMadeHere::note(files.root(), id);
    landed(std::move(*record), files.root(), written);
    return id;
}

QCoro::Task<std::optional<QUuid>> ConversationStore::saveOffThread(const QUuid &id, const QDateTime &createdAt,
                                                                   const QList<TerminalLine> &lines,
                                                                   const QString &projectRoot)
{
    std::optional<SavedConversation> record = recordOf(id, createdAt, lines);
    if (!record)
        co_return std::nullopt;
    QPointer<ConversationStore> self(this);
    const ProjectFiles files = projectRoot.isEmpty() ? ProjectFiles::current() : ProjectFiles(projectRoot);
    const qint64 limit = maxFileBytes();
    // Fitted, encoded and written on the store's own thread: a chat with a
    // reply of megabytes takes a while to cut and encode.
    QFuture<std::pair<bool, SavedConversation>> writing
        = QtConcurrent::run(&m_writer, [files, limit, record = std::move(*record)]() mutable {
              ConversationFileLimit::fit(record, limit);
              ProgramFolder::prepare(files);
              const bool written = files.write(relativePathOf(record), record.encode());
              if (written)
                  ConversationsMadeHere::note(files.root(), record.id);
              return std::pair<bool, SavedConversation>(written, std::move(record));
          });
    co_await qCoro(writing).waitForFinished();
    if (!self)
        co_return std::nullopt;
    auto [written, saved] = writing.takeResult();
    self->landed(std::move(saved), files.root(), written);
    co_return id;
}

void ConversationStore::landed(SavedConversation record, const QString &projectRoot, bool written)
{
    m_lastSaveFailed = !written;
    if (written && isOpenProject(projectRoot)) {
        record.sourceFile
            = QFileInfo(ProjectFiles(projectRoot).absolutePath(relativePathOf(record))).absoluteFilePath();
        noteWritten(record);
    }
    prune(KeepLimit, record.id);
}

bool ConversationStore::isOpenProject(const QString &projectRoot)
{
    return projectRoot.isEmpty()
           || QDir(projectRoot).absolutePath() == QDir(currentProjectRootPath()).absolutePath();
}

// The list takes the file just written as a fresh read would, without reading
// the whole folder again: with hundreds of saved chats that read held the
// window at the end of every turn. Dates go through their written form, which
// keeps whole seconds.
void ConversationStore::noteWritten(SavedConversation written)
{
    followOpenProject();
    const auto asRead = [](const QDateTime &date) {
        return SavedConversation::parseDate(SavedConversation::formatDate(date)).value_or(date);
    };
    written.createdAt = asRead(written.createdAt);
    written.updatedAt = asRead(written.updatedAt);
    const auto same = std::find_if(m_conversations.begin(), m_conversations.end(), [&](const SavedConversation &c) {
        return QFileInfo(c.sourceFile).absoluteFilePath() == written.sourceFile;
    });
    if (same != m_conversations.end())
        m_conversations.erase(same);
    if (m_reading)
        m_writtenWhileReading.append(written);
    m_conversations.append(written);
    std::stable_sort(m_conversations.begin(), m_conversations.end(),
                     [](const SavedConversation &a, const SavedConversation &b) { return a.updatedAt > b.updatedAt; });
    emit conversationsChanged();
}

void ConversationStore::remove(const SavedConversation &conversation)
{
    // The file it was read from, and only while it lies in the open project's folder.
    const QFileInfo source(conversation.sourceFile);
    if (!conversation.sourceFile.isEmpty() && source.absolutePath() == QDir(folderPath()).absolutePath())
        QFile::remove(source.absoluteFilePath());
    load();
}

void ConversationStore::prune(int limit, const std::optional<QUuid> &keep)
{
    // Counted on the whole list only: while the folder is being read, the
    // next save prunes.
    followOpenProject();
    if (m_reading || limit <= 0 || m_conversations.size() <= limit)
        return;
    // The user's own conversations first, then newest first by a date that
    // is not in the future: files that came with the folder, dated ahead or
    // in the past, never push out the conversations made on this computer.
    const QDateTime latest = now().addSecs(60);
    const QSet<QUuid> madeHere = ConversationsMadeHere::of(m_loadedRoot);
    QList<SavedConversation> ranked = m_conversations;
    std::stable_sort(ranked.begin(), ranked.end(), [&](const SavedConversation &a, const SavedConversation &b) {
        const bool aOwn = madeHere.contains(a.id);
        const bool bOwn = madeHere.contains(b.id);
        if (aOwn != bOwn)
            return aOwn;
        const bool aFuture = a.updatedAt > latest;
        const bool bFuture = b.updatedAt > latest;
        if (aFuture != bFuture)
            return bFuture;
        return a.updatedAt > b.updatedAt;
    });
    const QString folder = QDir(folderPath()).absolutePath();
    qsizetype kept = 0;
    for (const SavedConversation &conversation : std::as_const(ranked)) {
        const bool spared = keep && conversation.id == *keep;
        if (spared || kept < limit) {
            ++kept;
            continue;
        }
        const QFileInfo source(conversation.sourceFile);
        if (source.absolutePath() == folder)
            QFile::remove(source.absoluteFilePath());
    }
    load();
}
