#pragma once

#include <QByteArrayView>

// Takes a runtime reply's body as it arrives from the pipe, for a caller that
// reads a large reply in bounded memory instead of having the bridge keep it.
// Called on the bridge's calling thread, once per piece, in order.
class ReplySink
{
public:
    virtual ~ReplySink() = default;
    virtual void append(QByteArrayView bytes) = 0;
};
