#pragma once

#include <QJsonValue>

class QWidget;

// A drop shadow described by a "shadow" object: "color" (black at 0.3),
// "radius" (8) and "y" (4); any other value draws none.
struct ShadowIfPresent {
    QJsonValue shadow;

    void apply(QWidget *widget) const;
};
