#pragma once

#include <QString>

#include <functional>
#include <memory>

// Writes a text file on the user's laptop, at a path relative to the laptop's
// copy of the project. The editor mirrors its saves through it.
class LaptopTextWriter
{
public:
    virtual ~LaptopTextWriter() = default;
    // `done` gets whether the laptop reported success; it may never run when
    // the writer is gone first.
    virtual void writeText(const QString &relativePath, const QString &text, std::function<void(bool)> done) = 0;
};

// The laptop client to use now, or none when no laptop is set up or the agent
// does not work on it.
using LaptopWriterSource = std::function<std::shared_ptr<LaptopTextWriter>()>;
