#pragma once

// What a file view that edits its file tells its host before it is taken
// away, so that edits are never dropped without asking: whether it holds
// edits not yet written, and writing them (false when the write failed).
// Views that only show a file do not implement it.
class UnsavedEdits
{
public:
    virtual ~UnsavedEdits() = default;
    virtual bool hasUnsavedEdits() const = 0;
    virtual bool saveEdits() = 0;
};
