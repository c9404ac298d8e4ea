#pragma once

#include "workspace/LaptopTextWriter.h"

#include <memory>

// The editor's laptop writes through the laptop client of the stored
// connection settings (the relay laptop or the direct tunnel), read off the
// window's thread at each write, so the settings of the moment count.
class RemoteLaptopWriter : public LaptopTextWriter
{
public:
    // A writer while the agent works on the laptop; none else.
    static std::shared_ptr<LaptopTextWriter> current();

    // With no laptop set up at the time, nothing is sent and `done` never runs.
    void writeText(const QString &relativePath, const QString &text, std::function<void(bool)> done) override;
};
