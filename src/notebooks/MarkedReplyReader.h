#pragma once

#include "notebooks/JsonStringCutter.h"
#include "runtime/ReplySink.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <memory>
#include <optional>

// Reads what a notebook snippet printed as it arrives, in bounded memory:
// the JSON after the marker on the last line that starts with it, each of
// its strings cut to `textLimit` bytes with a note (JsonStringCutter), and
// the other lines, kept up to `outputLimit` bytes, for a snippet that
// printed no marked line. Lines end at line feeds.
class MarkedReplyReader : public ReplySink
{
public:
    // `marker` must outlive the reader.
    MarkedReplyReader(QLatin1StringView marker, qint64 textLimit, qint64 replyLimit, qint64 outputLimit);
    ~MarkedReplyReader() override;

    void append(QByteArrayView bytes) override;
    // Ends the last line; call once everything has arrived.
    void finish();

    bool hasReply() const { return m_reply.has_value() || m_replyTooLarge; }
    // The last marked line was longer than `replyLimit` even with its texts cut.
    bool replyTooLarge() const { return m_replyTooLarge; }
    // The JSON of the last marked line, texts cut.
    const QByteArray &reply() const { return *m_reply; }
    // Everything on the unmarked lines, kept up to the limit with a note.
    QString output() const;

private:
    void take(char byte);
    void endLine();
    void keepOutput(QByteArrayView bytes);

    QLatin1StringView m_marker;
    qint64 m_textLimit;
    qint64 m_replyLimit;
    qint64 m_outputLimit;

    // At the start of a line, the bytes so far that may still be the marker.
    QByteArray m_lineStart;
    bool m_atLineStart = true;
    std::unique_ptr<JsonStringCutter> m_replyLine;
    std::optional<QByteArray> m_reply;
    bool m_replyTooLarge = false;
    QByteArray m_output;
    bool m_outputCut = false;
};
