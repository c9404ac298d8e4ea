#pragma once

#include "notebooks/NotebookKernel.h"

// Stands in for the remote kernel while no laptop is connected: every
// request answers with Message and nothing is sent anywhere.
class NoRemoteKernel : public NotebookKernel
{
public:
    static const QString Message;

    KernelBackend backend() const override { return KernelBackend::remote; }
    QCoro::Task<CellResult> run(QString code, QString id) override;
    QCoro::Task<void> reset(QString id) override;
    QCoro::Task<QString> install(QStringList packages, QString id) override;
    void interrupt() override { }
    bool canInterrupt() const override { return false; }
};
