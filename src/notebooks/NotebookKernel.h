#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

// Where a notebook's code cells run.
enum class KernelBackend { device, remote };

QString kernelBackendName(KernelBackend backend);
std::optional<KernelBackend> kernelBackendFromName(const QString &name);

// The outcome of one cell run; `error` present means the run failed.
struct CellResult
{
    QString stdoutText;
    QString stderrText;
    std::optional<QString> value;
    std::optional<QString> error;

    static CellResult failure(const QString &error) { return CellResult{{}, {}, std::nullopt, error}; }
    bool operator==(const CellResult &) const = default;
};

// A Python namespace that lives between runs, one per kernel id. Operations
// never throw: every failure is in the result. The caller keeps the kernel
// alive until the operations it started have finished.
class NotebookKernel
{
public:
    virtual ~NotebookKernel() = default;

    virtual KernelBackend backend() const = 0;
    virtual QCoro::Task<CellResult> run(QString code, QString id) = 0;
    // Forgets the namespace of that kernel id.
    virtual QCoro::Task<void> reset(QString id) = 0;
    // Installs packages as typed by the user; the text to show.
    virtual QCoro::Task<QString> install(QStringList packages, QString id) = 0;
    // Asks a running cell to stop.
    virtual void interrupt() = 0;
    virtual bool canInterrupt() const = 0;
};
