#include "workspace/GitChange.h"

QString GitChange::statusLetter() const
{
    if (index == u'?')
        return QStringLiteral("U");
    return QString(index == u' ' ? work : index);
}

namespace {

// An untracked folder is listed with a trailing "/", which names no component.
QString withoutTrailingSlash(const QString &path)
{
    return path.endsWith(u'/') && path.size() > 1 ? path.chopped(1) : path;
}

} // namespace

QString GitChange::fileName() const
{
    const QString bare = withoutTrailingSlash(path);
    return bare.mid(bare.lastIndexOf(u'/') + 1);
}

QString GitChange::folder() const
{
    const QString bare = withoutTrailingSlash(path);
    const qsizetype slash = bare.lastIndexOf(u'/');
    return slash < 0 ? QString() : bare.left(slash);
}

GitChange::Tint GitChange::statusTint(const QString &letter)
{
    if (letter == u"M")
        return Tint::yellow;
    if (letter == u"A" || letter == u"U")
        return Tint::green;
    if (letter == u"D")
        return Tint::red;
    return Tint::secondary;
}
