#pragma once

#include <QObject>

#include <functional>

class LaterPass;

// A view's sync with a state that changes together with costlier work (a
// run's start sends a line, clears the input and starts the console): asked
// for any number of times, it runs once, in a later pass of `later`. Every
// sync asked for before that pass runs in it, so that their small repaints
// come together, after the repaint of the work that set them off.
class LaterSync : public QObject
{
public:
    LaterSync(LaterPass &later, QObject *parent, std::function<void()> sync);

    void request();
    bool isPending() const { return m_pending; }

private:
    LaterPass &m_later;
    std::function<void()> m_sync;
    bool m_pending = false;
};
