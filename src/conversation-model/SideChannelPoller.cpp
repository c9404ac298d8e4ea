#include "conversation-model/SideChannelPoller.h"

#include "conversation-model/ProjectFiles.h"
#include "conversation-model/SideChannel.h"
#include "conversation-model/StreamMarkers.h"
#include "conversation-model/TerminalViewModel.h"
#include "core/AppLog.h"
#include "core/ProjectRoot.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>

SideChannelPoller::SideChannelPoller(TerminalViewModel *model)
    : QObject(model)
    , m_model(model)
{
    m_timer.setInterval(PeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &SideChannelPoller::pass);
}

void SideChannelPoller::start()
{
    QTimer::singleShot(0, this, &SideChannelPoller::pass);
    m_timer.start();
}

void SideChannelPoller::cancel()
{
    m_cancelled = true;
    m_timer.stop();
}

void SideChannelPoller::pass()
{
    if (m_cancelled || !m_model)
        return;
    readStream();
    readTokens();
    readThinking();
    readApproval();
    readQuestion();
    readShotRequest();
    readProjectForm();
    m_model->reloadTodos();
    readImageVerb();
}

bool SideChannelPoller::isFresh(const QString &relative) const
{
    if (!m_model->m_runFreshSince.isValid())
        return true;
    const QFileInfo info(ProjectFiles::current().absolutePath(relative));
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return true;
    // Whole seconds: file systems that keep only seconds must not make a new file look old.
    const qint64 since = m_model->m_runFreshSince.toSecsSinceEpoch();
    return modified.toSecsSinceEpoch() >= since;
}

void SideChannelPoller::readStream()
{
    TerminalViewModel &model = *m_model;
    const auto text = ProjectFiles::current().readText(QString::fromLatin1(SideChannel::Stream));
    if (!text)
        return;
    const QDateTime now = model.now();
    if (m_lastStream != text) {
        m_lastStreamParse = StreamMarkers::parseAll(*text, now);
        m_lastStream = text;
    }
    StreamMarkers::All parsed = m_lastStreamParse;
    // A feeling line that stays in the file is renewed on every pass.
    if (parsed.feeling)
        parsed.feeling->at = now;
    if (parsed.phase)
        model.setPipelinePhase(parsed.phase);
    for (const QString &sentence : parsed.sentences) {
        if (model.m_saidThisRun.contains(sentence))
            continue;
        model.m_saidThisRun.insert(sentence);
        model.m_services.speakSpontaneous(sentence);
    }
    if (parsed.feeling)
        model.setAgentFeeling(parsed.feeling);
    model.setLiveText(parsed.text);
}

void SideChannelPoller::readTokens()
{
    const qint64 total = SideChannel::readLiveUsageTotal(ProjectFiles::current());
    qint64 count = 0;
    if (__builtin_sub_overflow(total, m_model->m_runTokenBaseline, &count) || count < 0)
        count = 0;
    m_model->setRunTokens(count);
}

void SideChannelPoller::readThinking()
{
    const auto text = ProjectFiles::current().readText(QString::fromLatin1(SideChannel::Think));
    if (text)
        m_model->setLiveThinking(*text);
}

void SideChannelPoller::readApproval()
{
    TerminalViewModel &model = *m_model;
    if (model.m_pendingApproval)
        return;
    const QString file = QString::fromLatin1(SideChannel::PermRequest);
    const auto json = SideChannel::readJson(ProjectFiles::current(), file);
    const auto request = json ? SideChannel::approvalRequest(*json) : std::nullopt;
    if (!request || request->id == model.m_handledApprovalID || !isFresh(file))
        return;
    model.setPendingApproval(request);
    if (!model.m_services.isApplicationActive())
        model.m_services.postNotification(QStringLiteral("⏸ Approval needed"), TerminalViewModel::approvalLabel(*request));
}

void SideChannelPoller::readQuestion()
{
    TerminalViewModel &model = *m_model;
    if (model.m_pendingQuestion)
        return;
    const QString file = QString::fromLatin1(SideChannel::AskRequestFile);
    const auto json = SideChannel::readJson(ProjectFiles::current(), file);
    const auto request = json ? SideChannel::askRequest(*json) : std::nullopt;
    if (!request || request->id == model.m_handledAskID || !isFresh(file))
        return;
    model.setPendingQuestion(request);
    // Concatenated, not arg()-chained: the question may itself hold "%2".
    appLog(QStringLiteral("❓ question card shown: ") + request->question.left(90) + QStringLiteral(" options=")
           + QString::number(request->options.size()) + QStringLiteral(" items=")
           + QString::number(request->items.size()));
    if (!model.m_services.isApplicationActive())
        model.m_services.postNotification(QStringLiteral("❓ The agent has a question"), request->question);
}

void SideChannelPoller::readShotRequest()
{
    TerminalViewModel &model = *m_model;
    if (model.m_renderInProgress)
        return;
    const QString file = QString::fromLatin1(SideChannel::ShotRequestFile);
    const ProjectFiles files = ProjectFiles::current();
    const auto json = SideChannel::readJson(files, file);
    const auto request = json ? SideChannel::shotRequest(*json) : std::nullopt;
    if (!request || request->id == model.m_handledShotID || !isFresh(file))
        return;
    model.m_handledShotID = request->id;
    files.remove(file);

    const QString root = files.root();
    // The id names a file and the page must lie inside the project.
    if (!ProjectFiles::isSafeFileName(request->id + QStringLiteral(".png"))) {
        writeShotResult(PageRenderOutcome{QStringLiteral("invalid request id"), {}, {}}, *request, root, m_model);
        return;
    }
    if (!ProjectFiles::isContainedRelativePath(request->html)) {
        writeShotResult(PageRenderOutcome{QStringLiteral("page outside the project"), {}, {}}, *request, root, m_model);
        return;
    }
    files.makeFolder(QString::fromLatin1(SideChannel::Screenshots));
    const PageRenderJob job{QUrl::fromLocalFile(files.absolutePath(request->html)), QUrl::fromLocalFile(root),
                            request->js, request->width, request->height};
    model.m_renderInProgress = true;
    const ShotRequest accepted = *request;
    QPointer<TerminalViewModel> guard = m_model;
    model.m_services.renderPage(job, [accepted, root, guard](PageRenderOutcome outcome) {
        writeShotResult(outcome, accepted, root, guard);
    });
}

void SideChannelPoller::writeShotResult(const PageRenderOutcome &outcome, const ShotRequest &request,
                                        const QString &root, QPointer<TerminalViewModel> model)
{
    const ProjectFiles files(root);
    QJsonObject result{{QStringLiteral("id"), request.id}};
    if (outcome.error) {
        result.insert(QStringLiteral("error"), *outcome.error);
    } else if (request.js) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(outcome.data);
        result.insert(QStringLiteral("js_result"), decoder.hasError() ? QString() : text);
    } else {
        const QString png = QString::fromLatin1(SideChannel::Screenshots) + u'/' + request.id + QStringLiteral(".png");
        if (files.write(png, outcome.data)) {
            result.insert(QStringLiteral("png_path"), files.absolutePath(png));
            if (!outcome.pageErrors.isEmpty())
                result.insert(QStringLiteral("errors"), QJsonArray::fromStringList(outcome.pageErrors));
        } else {
            // Never name a picture that is not there.
            result.insert(QStringLiteral("error"), QStringLiteral("snapshot could not be saved"));
        }
    }
    files.write(QString::fromLatin1(SideChannel::ShotResult), SideChannel::compact(result));
    if (model)
        model->m_renderInProgress = false;
}

void SideChannelPoller::readProjectForm()
{
    TerminalViewModel &model = *m_model;
    if (model.m_pendingProjectForm)
        return;
    const QString file = QString::fromLatin1(SideChannel::ProjectFormRequestFile);
    const auto json = SideChannel::readJson(ProjectFiles::current(), file);
    const auto request = json ? SideChannel::projectFormRequest(*json) : std::nullopt;
    if (!request || request->id == model.m_handledFormID || !isFresh(file))
        return;
    model.m_handledFormID = request->id;
    model.setPendingProjectForm(request);
}

void SideChannelPoller::readImageVerb()
{
    const auto text = ProjectFiles::current().readText(QString::fromLatin1(SideChannel::ImagePending));
    m_model->setImageGenVerb(text ? SideChannel::imageVerb(*text) : std::nullopt);
}
