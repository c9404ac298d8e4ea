#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

namespace vantle::test {

// Lays out in a project folder what a cloned repository or a misbehaving
// runtime can leave there: links out of the folder or to devices, FIFOs
// under the names the program reads, link chains longer than any resolver
// follows and files dated in the future. Paths are relative to the folder;
// missing folders on the way are created.
class HostileProject
{
public:
    explicit HostileProject(QString root);
    // Lets go of every reader still waiting on one of its FIFOs.
    ~HostileProject();
    HostileProject(const HostileProject &) = delete;
    HostileProject &operator=(const HostileProject &) = delete;

    QString root() const { return m_root; }
    QString filePath(const QString &relative) const;

    // A symbolic link at `relative` to `target` (absolute, or relative to the link).
    bool link(const QString &relative, const QString &target) const;
    // A FIFO at `relative`: opening it to read waits for a writer that never comes.
    bool fifo(const QString &relative);
    // Links `<prefix>1` → `<prefix>2` → … → `<prefix><count>` → `target`.
    bool linkChain(const QString &prefix, int count, const QString &target) const;
    // The files no reader may open, each named `<kind>.<suffix>`: a FIFO
    // ("pipe"), a link to /dev/zero ("zero"), a link to `outsideFile`
    // ("outside"), a folder ("folder") and a sparse file of `hugeSize` bytes
    // ("huge"). Returns their relative paths, empty when one could not be made.
    QStringList plantUnopenable(const QString &suffix, const QString &outsideFile, qint64 hugeSize = 134 * 1024 * 1024);
    // A regular file whose modification time is `when`.
    bool writeDated(const QString &relative, const QByteArray &content, const QDateTime &when) const;

    // Runs `work` on a thread of its own and says whether it returned within
    // `timeoutMs`. Work stuck on one of the FIFOs is let go afterwards, so a
    // failing test still ends.
    bool returnsWithin(int timeoutMs, const std::function<void()> &work);

    // Lets go of every reader waiting on one of the FIFOs now.
    void releaseFifos() const;

    // For work that must run on the window's thread: while one of these
    // lives, a reader still stuck on a FIFO after `timeoutMs` is let go, so
    // that a failing test ends instead of hanging.
    class Rescue
    {
    public:
        Rescue(const HostileProject &project, int timeoutMs = 20000);
        ~Rescue();
        Rescue(const Rescue &) = delete;
        Rescue &operator=(const Rescue &) = delete;

    private:
        std::atomic<bool> m_done = false;
        std::thread m_thread;
    };

private:

    QString m_root;
    QStringList m_fifos;
};

} // namespace vantle::test
