#pragma once

#include <utility>

// Stores `value` in `field` when it differs; true when it did, so that a
// setter persists and notifies only for a new value.
template<typename T, typename U>
bool assignIfChanged(T &field, U &&value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}
