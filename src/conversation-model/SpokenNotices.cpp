#include "conversation-model/SpokenNotices.h"

#include "config/SettingsStore.h"
#include "conversation-model/ConversationServices.h"
#include "conversation-model/TranscriptModel.h"

SpokenNotices::SpokenNotices(const TranscriptModel &transcript, const ConversationServices &services, QObject *parent)
    : QObject(parent)
    , m_transcript(transcript)
    , m_services(services)
{
    connect(&transcript, &TranscriptModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { speakRows(first, last); });
}

void SpokenNotices::speakRows(int first, int last)
{
    if (!m_services.settings->voiceOnlyOutput())
        return;
    for (int row = first; row <= last && row < m_transcript.lines().size(); ++row) {
        const TerminalLine &line = m_transcript.lines().at(row);
        if (line.style == TerminalLine::Style::info || line.style == TerminalLine::Style::error)
            m_services.speak(m_services.speakableText(line.text), true);
    }
}
