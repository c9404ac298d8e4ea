#pragma once

#include <QString>
#include <QStringList>

class UsageStore;

// The marker lines consumed after an agent run, before the reply is rendered:
// usage lines go into the usage totals, image lines become image parts.
class OutputMarkers
{
public:
    struct Consumed
    {
        QString text; // the output without usage and image lines
        QStringList images; // image paths, in the order of their lines
    };

    // Usage is counted on the store's own thread (the window's): from any
    // other thread it is queued there, without waiting.
    // Without a store the usage is not counted.
    static Consumed consumeOutputMarkers(const QString &output, UsageStore *store);

    // Takes the "@@IMAGE@@" lines out; empty payloads add no image.
    static Consumed takeImageLines(const QString &text);
};
