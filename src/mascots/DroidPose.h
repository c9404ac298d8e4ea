#pragma once

#include <QList>
#include <QString>

#include <optional>

// The droid's body poses; `automatic` stands for the expression's own.
enum class DroidPose { automatic, relaxed, wave, presenting, thinking, celebrate };

QString droidPoseName(DroidPose pose);
std::optional<DroidPose> droidPoseFromName(const QString &raw);
QString droidPoseDisplayName(DroidPose pose);
const QList<DroidPose> &allDroidPoses();
