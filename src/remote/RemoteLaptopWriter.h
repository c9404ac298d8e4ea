#pragma once

#include "remote/RemoteClient.h"
#include "workspace/LaptopTextWriter.h"

#include <memory>

// The editor's laptop writes through the laptop client of the stored
// connection settings (the relay laptop or the direct tunnel).
class RemoteLaptopWriter : public LaptopTextWriter
{
public:
    explicit RemoteLaptopWriter(RemoteClient client)
        : m_client(std::move(client))
    {
    }

    // A writer while a laptop is set up and the agent works on it; none else.
    // Read afresh at every call, so the settings of the moment count.
    static std::shared_ptr<LaptopTextWriter> current();

    void writeText(const QString &relativePath, const QString &text, std::function<void(bool)> done) override;

private:
    RemoteClient m_client;
};
