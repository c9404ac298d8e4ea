#pragma once

#include <QtGlobal>

#include <functional>

// One-shot delays for an editor's timed behaviour (auto-save, the banner).
// Tests hand in a clock they move forward by hand.
class EditorClock
{
public:
    virtual ~EditorClock() = default;
    // Calls `fire` once, `ms` from now, on the caller's thread; the number
    // cancels it. A cancelled or fired number may be cancelled again.
    virtual quint64 after(int ms, std::function<void()> fire) = 0;
    virtual void cancel(quint64 id) = 0;
};
