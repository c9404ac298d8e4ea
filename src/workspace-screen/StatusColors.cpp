#include "workspace-screen/StatusColors.h"

QColor StatusColors::of(GitChange::Tint tint, const QPalette &palette)
{
    switch (tint) {
    case GitChange::Tint::yellow:
        return yellow();
    case GitChange::Tint::green:
        return green();
    case GitChange::Tint::red:
        return red();
    case GitChange::Tint::secondary:
        break;
    }
    return secondary(palette);
}

QColor StatusColors::of(DiffLine::Tint tint)
{
    switch (tint) {
    case DiffLine::Tint::green:
        return green();
    case DiffLine::Tint::red:
        return red();
    case DiffLine::Tint::cyan:
        return cyan();
    case DiffLine::Tint::plain:
        break;
    }
    return {};
}
