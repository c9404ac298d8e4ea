#pragma once

#include <QObject>

class TranscriptModel;
struct ConversationServices;

// Reads the transcript's notices aloud in voice-only mode: each info or
// error line as it is appended, whatever the spoken-replies settings say.
// A conversation shown whole (another one opened) is not read.
class SpokenNotices : public QObject
{
    Q_OBJECT

public:
    SpokenNotices(const TranscriptModel &transcript, const ConversationServices &services, QObject *parent = nullptr);

private:
    void speakRows(int first, int last);

    const TranscriptModel &m_transcript;
    const ConversationServices &m_services;
};
