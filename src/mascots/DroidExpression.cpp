/*
 * Turns faces and poses into raw names, display names and back, and gives a face the pose it takes
 * by default. The names sit in tables indexed by the enum value. The reverse lookup goes through
 * the full list and compares names made from the same table, so the two directions cannot
 * disagree. Enum and table must therefore keep the same order.
 */
#include "mascots/DroidExpression.h"

namespace {

// First letter upper case, the rest lower case.
QString titled(const QString &raw)
{
    // An empty text stays empty, since left(1) and mid(1) both give nothing.
    return raw.left(1).toUpper() + raw.mid(1).toLower();
}

template<typename Value>
std::optional<Value> fromName(const QString &raw, const QList<Value> &all, QString (*name)(Value))
{
    for (Value value : all)
        if (name(value) == raw)
            return value;
    return std::nullopt;
}

} // namespace

QString droidExpressionName(DroidExpression expression)
{
    static const char *names[] = {"happy",   "thinking", "coding",    "explaining", "celebrating", "confident",
                                  "focused", "speaking", "surprised", "curious",    "sleepy",      "winking"};
    // The value is used directly as an index, so it must be one of the declared faces.
    return QString::fromLatin1(names[int(expression)]);
}

std::optional<DroidExpression> droidExpressionFromName(const QString &raw)
{
    return fromName(raw, allDroidExpressions(), &droidExpressionName);
}

QString droidExpressionDisplayName(DroidExpression expression)
{
    return titled(droidExpressionName(expression));
}

const QList<DroidExpression> &allDroidExpressions()
{
    static const QList<DroidExpression> all = [] {
        QList<DroidExpression> list;
        // The loop counts on winking being the last face: one declared after it would be missing
        // here and could not be found by name.
        for (int i = 0; i <= int(DroidExpression::winking); ++i)
            list.append(DroidExpression(i));
        return list;
    }();
    return all;
}

DroidPose droidDefaultPose(DroidExpression expression)
{
    using E = DroidExpression;
    switch (expression) {
    case E::happy:
    case E::winking:
        return DroidPose::wave;
    case E::thinking:
    case E::curious:
        return DroidPose::thinking;
    case E::coding:
    case E::explaining:
    case E::speaking:
        return DroidPose::presenting;
    case E::celebrating:
    case E::surprised:
        return DroidPose::celebrate;
    case E::confident:
    case E::focused:
    case E::sleepy:
        return DroidPose::relaxed;
    }
    // Reached only by a value outside the enum; with no default label, a compiler can warn when a
    // new face has no case.
    return DroidPose::relaxed;
}

QString droidPoseName(DroidPose pose)
{
    static const char *names[] = {"automatic", "relaxed", "wave", "presenting", "thinking", "celebrate"};
    return QString::fromLatin1(names[int(pose)]);
}

std::optional<DroidPose> droidPoseFromName(const QString &raw)
{
    return fromName(raw, allDroidPoses(), &droidPoseName);
}

QString droidPoseDisplayName(DroidPose pose)
{
    return titled(droidPoseName(pose));
}

const QList<DroidPose> &allDroidPoses()
{
    // Listed by hand, so a new pose has to be added here before droidPoseFromName can find it.
    static const QList<DroidPose> all = {DroidPose::automatic, DroidPose::relaxed,  DroidPose::wave,
                                         DroidPose::presenting, DroidPose::thinking, DroidPose::celebrate};
    return all;
}
