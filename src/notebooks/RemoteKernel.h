#pragma once

#include "notebooks/NotebookKernel.h"
#include "remote/RemoteClient.h"

// Runs cells on the user's laptop through the companion: a small kernel
// server script (nb_remote.py, from the bundled runtime) copied into the
// host's .vantle/ folder and started once per kernel id; each request is a
// here-document on the script's standard input.
class RemoteKernel : public NotebookKernel
{
public:
    static constexpr auto Unreachable = "Remote host unreachable: ";
    static constexpr auto NoReply = "The remote kernel returned nothing.";
    static constexpr auto RestartNote = "\n\nRestart the kernel to import it.";
    static constexpr auto BadKernelId = "This notebook's kernel id cannot be used on the remote host.";
    static constexpr int StartPauseMs = 400;

    explicit RemoteKernel(RemoteClient remote)
        : m_remote(std::move(remote))
    {
    }

    KernelBackend backend() const override { return KernelBackend::remote; }
    QCoro::Task<CellResult> run(QString code, QString id) override;
    QCoro::Task<void> reset(QString id) override;
    QCoro::Task<QString> install(QStringList packages, QString id) override;
    void interrupt() override { }
    bool canInterrupt() const override { return false; }

    // Only letters, digits, "_" and "-": the id goes into shell commands.
    static bool isValidKernelId(const QString &id);
    // The commands sent to the host (the id must be valid).
    static QString healthCommand(const QString &id);
    static QString startCommand(const QString &id);
    static QString requestCommand(const QString &id, const QString &request);
    static QString runRequest(const QString &code);
    static QString resetRequest();
    // Each package spec single-quoted, so the shell hands it to pip as typed.
    static QString installCommand(const QStringList &packages);
    static QString shellQuoted(const QString &word);
    static CellResult parseReply(const QString &stdoutText, const QString &stderrText);

private:
    // Copies the scripts and starts the server unless it runs; the failure text, if any.
    static QCoro::Task<std::optional<QString>> ensureServer(RemoteClient remote, QString id);

    RemoteClient m_remote;
};
