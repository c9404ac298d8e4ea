#include "conversation-model/TranscriptModel.h"

#include "conversation-model/ConversationServices.h"
#include "conversation-model/ConversationDrawMark.h"
#include "conversation-model/ConversationStore.h"
#include "core/LaterPass.h"
#include "project/ProjectRoot.h"

#include <QLocale>
#include <QPointer>

TranscriptModel::TranscriptModel(ConversationServices &services, QObject *parent)
    : QAbstractListModel(parent)
    , m_services(services)
{
    startNewIdentity();
}

int TranscriptModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant TranscriptModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const TerminalLine &line = m_lines.at(index.row());
    if (role == Qt::DisplayRole)
        return line.text;
    if (role == LineRole)
        return QVariant::fromValue(line);
    return {};
}

QHash<int, QByteArray> TranscriptModel::roleNames() const
{
    return {{Qt::DisplayRole, "text"}, {LineRole, "line"}};
}

void TranscriptModel::append(const TerminalLine &line)
{
    const int row = int(m_lines.size());
    beginInsertRows({}, row, row);
    m_lines.append(line);
    endInsertRows();
    emit linesChanged();
}

void TranscriptModel::appendLine(const QString &text, TerminalLine::Style style)
{
    append(TerminalLine::make(text, style));
}

void TranscriptModel::replace(const QList<TerminalLine> &lines)
{
    ++m_replacements;
    beginResetModel();
    m_lines = lines;
    endResetModel();
    emit linesChanged();
}

void TranscriptModel::save()
{
    if (m_lines.isEmpty() || !m_services.conversations)
        return;
    ConversationStore &store = *m_services.conversations;
    if (store.save(m_conversationID, m_conversationCreatedAt, m_lines))
        noteSaveOutcome(store.lastSaveFailed());
}

QCoro::Task<> TranscriptModel::saveOffThread()
{
    if (m_lines.isEmpty() || !m_services.conversations)
        co_return;
    QPointer<TranscriptModel> self(this);
    QPointer<ConversationStore> store(m_services.conversations);
    const QUuid id = m_conversationID;
    const std::optional<QUuid> saved = co_await store->saveOffThread(id, m_conversationCreatedAt, m_lines);
    // Said in the conversation that failed to save, not in one shown since.
    if (self && store && saved && self->m_conversationID == id)
        self->noteSaveOutcome(store->lastSaveFailed());
}

void TranscriptModel::noteSaveOutcome(bool failed)
{
    // Said once, not after every turn, until a save works again.
    if (failed && !m_saveFailureShown) {
        m_saveFailureShown = true;
        appendLine(QString::fromUtf8(SaveFailed), TerminalLine::Style::error);
    } else if (!failed) {
        m_saveFailureShown = false;
    }
}

void TranscriptModel::startNewIdentity()
{
    m_conversationID = QUuid::createUuid();
    m_conversationCreatedAt = m_services.now();
}

void TranscriptModel::setOpeningProject(quint64 opening)
{
    if (opening == m_openingProject)
        return;
    m_openingProject = opening;
    emit openingProjectChanged();
}

void TranscriptModel::takeIdentity(const SavedConversation &saved)
{
    m_conversationID = saved.id;
    m_conversationCreatedAt = saved.createdAt;
}

void TranscriptModel::newConversation()
{
    save();
    replace({});
    startNewIdentity();
}

void TranscriptModel::continueConversation(const SavedConversation &saved)
{
    save();
    replace(saved.terminalLines());
    if (saved.updatedAt.toLocalTime().date() == m_services.now().toLocalTime().date()) {
        takeIdentity(saved);
        return;
    }
    startNewIdentity();
    const QString date = QLocale().toString(saved.updatedAt.toLocalTime().date(), QStringLiteral("d MMM yyyy"));
    appendLine(QStringLiteral("Continuing ") + saved.title + QStringLiteral(" from ") + date
                   + QStringLiteral(". This picks up where it left off and saves as today's chat; "
                                    "the original is unchanged."),
               TerminalLine::Style::info);
}

QCoro::Task<bool> TranscriptModel::openProject(QUrl root)
{
    QPointer<TranscriptModel> self(this);
    const QString name = root.isValid() && !root.isEmpty() ? root.adjusted(QUrl::StripTrailingSlash).fileName()
                                                           : QStringLiteral("the project");
    // Under way until this opening ends, however it ends, unless a later one took over.
    struct Opening
    {
        QPointer<TranscriptModel> model;
        quint64 serial;
        ~Opening()
        {
            if (model && model->m_openingProject == serial)
                model->setOpeningProject(0);
        }
    };
    const Opening under{self, ++m_openings};
    setOpeningProject(under.serial);
    replace({});
    // A fresh identity while the list is read: nothing typed meanwhile is
    // saved as the last project's chat.
    startNewIdentity();
    const quint64 opening = m_replacements;
    std::optional<QList<SavedConversation>> listed = QList<SavedConversation>();
    if (ConversationStore *store = m_services.conversations) {
        listed = co_await store->listed();
        // The chat comes in a turn of its own: the list is often read by the
        // time the window is first drawn, and would share that turn.
        if (self && m_services.later)
            co_await m_services.later->turn();
    }
    if (!self || !listed || m_replacements != opening)
        co_return false;
    const QList<SavedConversation> &saved = *listed;
    const QList<TerminalLine> meanwhile = m_lines;
    const QDate today = m_services.now().toLocalTime().date();
    const auto todays = std::find_if(saved.begin(), saved.end(), [&](const SavedConversation &conversation) {
        return conversation.updatedAt.toLocalTime().date() == today;
    });
    const bool crashed = todays != saved.end() && endedTheProgramWhenShown(todays->id);
    const bool resumed = todays != saved.end() && !crashed;
    const bool others = saved.size() > (resumed ? 1 : 0);
    const QString suffix = others ? QStringLiteral(" Earlier chats are in History.") : QString();
    const QString shownName = name.isEmpty() ? QStringLiteral("the project") : name;
    if (crashed) {
        appendLine(QStringLiteral("Switched to ") + shownName + QStringLiteral(". ") + QString::fromUtf8(NotReopened),
                   TerminalLine::Style::info);
        co_return true;
    }
    if (!resumed) {
        appendLine(QStringLiteral("Switched to ") + shownName + u'.' + suffix, TerminalLine::Style::info);
        co_return true;
    }
    replace(todays->terminalLines() + meanwhile);
    takeIdentity(*todays);
    appendLine(QStringLiteral("Switched to ") + shownName + QStringLiteral(" — resuming today's chat.") + suffix,
               TerminalLine::Style::info);
    co_return true;
}

bool TranscriptModel::endedTheProgramWhenShown(const QUuid &conversationID)
{
    const std::optional<ConversationDrawMark::Mark> mark = ConversationDrawMark::read();
    // A mark of another project waits for that project to open.
    if (!mark || mark->root != currentProjectRootPath())
        return false;
    // Used once: shown again (from History), the conversation gets a fresh mark.
    ConversationDrawMark::clear();
    return mark->conversationID == conversationID;
}

bool TranscriptModel::startedOnAnotherDay() const
{
    return !m_lines.isEmpty() && m_conversationCreatedAt.toLocalTime().date() != m_services.now().toLocalTime().date();
}

TranscriptModel::Owner TranscriptModel::owner() const
{
    return {currentProjectRootPath(), m_conversationID, m_conversationCreatedAt, m_lines};
}

bool TranscriptModel::isShowing(const Owner &owner) const
{
    return m_conversationID == owner.conversationID && currentProjectRootPath() == owner.root;
}
