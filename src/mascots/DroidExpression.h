#pragma once

#include "mascots/DroidPose.h"

#include <QList>
#include <QString>

#include <optional>

// The droid's twelve faces, in their declared order.
enum class DroidExpression {
    happy,
    thinking,
    coding,
    explaining,
    celebrating,
    confident,
    focused,
    speaking,
    surprised,
    curious,
    sleepy,
    winking
};

// The raw value, e.g. "celebrating".
QString droidExpressionName(DroidExpression expression);
// The raw value exactly (case-sensitive, untrimmed), else nothing.
std::optional<DroidExpression> droidExpressionFromName(const QString &raw);
// "Celebrating".
QString droidExpressionDisplayName(DroidExpression expression);
const QList<DroidExpression> &allDroidExpressions();
// The pose shown for `automatic`; never `automatic` itself.
DroidPose droidDefaultPose(DroidExpression expression);
