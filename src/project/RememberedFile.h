#pragma once

#include "project/FileStamp.h"
#include "project/ProjectFiles.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The last read of one project file and what its bytes were decoded to, for a
// file that is looked at again and again: a look that finds the stamp
// unchanged (and settled) neither opens nor decodes the file, and a read that
// finds the same bytes keeps the decoded value. A file that is missing, no
// regular file or unreadable gives `Value{}`.
template<typename Value>
class RememberedFile
{
public:
    // Looks at the file again; `decode` turns its bytes into the value.
    template<typename Decode>
    const Value &refresh(const ProjectFiles &files, const QString &relative, Decode decode)
    {
        return refreshAt(files, relative, decode, FileStamp::realTimeNs());
    }

    // The same at a given real time (tests look from later on).
    template<typename Decode>
    const Value &refreshAt(const ProjectFiles &files, const QString &relative, Decode decode, qint64 realTimeNs)
    {
        const std::optional<FileStamp> current = files.stamp(relative);
        if (!current) {
            *this = RememberedFile();
            return m_value;
        }
        if (m_stamp && m_settled && *m_stamp == *current)
            return m_value;

        FileStamp readStamp;
        std::optional<QByteArray> bytes = files.read(relative, &readStamp);
        if (!bytes) {
            *this = RememberedFile();
            return m_value;
        }
        const bool sameBytes = m_stamp && *bytes == m_bytes;
        m_stamp = readStamp;
        // The time was taken before the read: a later write may share the
        // stamp only while the file is that new (see FileStamp).
        m_settled = readStamp.settledBefore(realTimeNs);
        if (!sameBytes) {
            m_bytes = std::move(*bytes);
            m_value = decode(m_bytes);
        }
        return m_value;
    }

    const Value &value() const { return m_value; }
    // The stamp of the bytes the value was decoded from; none when nothing was read.
    const std::optional<FileStamp> &stamp() const { return m_stamp; }

private:
    std::optional<FileStamp> m_stamp;
    bool m_settled = false;
    QByteArray m_bytes;
    Value m_value{};
};
