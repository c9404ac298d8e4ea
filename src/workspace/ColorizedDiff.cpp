#include "workspace/ColorizedDiff.h"

namespace {

DiffLine::Tint tintOf(const QString &line)
{
    if (line.startsWith(u'+') && !line.startsWith(QStringLiteral("+++")))
        return DiffLine::Tint::green;
    if (line.startsWith(u'-') && !line.startsWith(QStringLiteral("---")))
        return DiffLine::Tint::red;
    if (line.startsWith(QStringLiteral("@@")))
        return DiffLine::Tint::cyan;
    return DiffLine::Tint::plain;
}

} // namespace

QList<DiffLine> colorizedDiff(const QString &text)
{
    QList<DiffLine> lines;
    for (const QString &piece : text.split(u'\n'))
        lines.append({piece, tintOf(piece)});
    return lines;
}
