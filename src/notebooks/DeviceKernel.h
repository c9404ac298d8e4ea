#pragma once

#include "notebooks/NotebookKernel.h"

#include <QString>

#include <atomic>
#include <memory>

class MarkedReplyReader;
class PackageInstaller;
class PythonBridge;

// Runs cells in the agent runtime's own python3 child, through the bridge,
// with the runtime's notebook_kernel module. The bridge serves one request
// at a time, so a cell run waits for (and holds up) every other Python call.
class DeviceKernel : public NotebookKernel
{
public:
    static constexpr auto ReplyMarker = "@@CELL@@";
    static constexpr auto UnreadableReply = "Could not read the kernel's reply.";
    static constexpr auto NoReply = "The kernel returned nothing.";
    static constexpr auto NoInstaller = "Package installs are not available in this build.";
    static constexpr auto ReplyTooLarge = "The kernel's reply was larger than 8 MB, more than the notebook reads.";
    // The reply is read as it arrives: each of its texts is kept to this many
    // bytes of JSON, with a note of how much the cell wrote ...
    static constexpr qint64 MaxReplyTextBytes = 1024 * 1024;
    // ... and the reply line, texts cut, or the output of a run that printed
    // none, to this many.
    static constexpr qint64 MaxReplyBytes = 8 * 1024 * 1024;

    // `installer` may be null: installs then answer NoInstaller.
    DeviceKernel(PythonBridge &bridge, std::shared_ptr<PackageInstaller> installer);

    KernelBackend backend() const override { return KernelBackend::device; }
    QCoro::Task<CellResult> run(QString code, QString id) override;
    QCoro::Task<void> reset(QString id) override;
    QCoro::Task<QString> install(QStringList packages, QString id) override;
    // Signals the runtime only while this kernel's own run is being served,
    // never a request of someone else that is ahead of it in line.
    void interrupt() override;
    bool canInterrupt() const override { return true; }

    // The programs sent to the runtime.
    static QString runSnippet(const QString &code, const QString &id, const QString &projectRoot);
    static QString resetSnippet(const QString &id);
    // What a run printed, read within the limits above.
    static CellResult parseReply(const QString &output);
    // <root>/<active environment or .venv>/lib/python3.12/site-packages
    static QString sitePackagesPath(const QString &projectRoot);

private:
    static MarkedReplyReader replyReader();
    static CellResult readReply(MarkedReplyReader &reader);

    // Shared with the runs in flight, which may outlive a call to interrupt.
    struct RunState
    {
        // The bridge's number for the request of the run in progress; 0: none.
        std::atomic<quint64> request = 0;
        std::atomic<bool> running = false;
    };

    PythonBridge &m_bridge;
    std::shared_ptr<PackageInstaller> m_installer;
    std::shared_ptr<RunState> m_state = std::make_shared<RunState>();
};

// The file where the runtime keeps a device run's output so far:
// <root>/.vantle/nb-live-<id, every non-letter non-digit as "_">.txt
QString liveOutputPath(const QString &id);
QString liveOutputPath(const QString &id, const QString &projectRoot);
