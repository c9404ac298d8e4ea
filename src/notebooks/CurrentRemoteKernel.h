#pragma once

#include "notebooks/NotebookKernel.h"

// The remote kernel on the laptop the stored settings name at each request,
// read off the window's thread; with none set up, every request answers as
// the kernel that refuses politely.
class CurrentRemoteKernel : public NotebookKernel
{
public:
    KernelBackend backend() const override { return KernelBackend::remote; }
    QCoro::Task<CellResult> run(QString code, QString id) override;
    QCoro::Task<void> reset(QString id) override;
    QCoro::Task<QString> install(QStringList packages, QString id) override;
    void interrupt() override { }
    bool canInterrupt() const override { return false; }
};
