#pragma once

#include <functional>

// A two-way binding on one value: how a row reads what it shows and writes
// what the user changed. A row reads again whenever the node changes.
template <typename T>
struct Binding
{
    std::function<T()> get;
    std::function<void(const T &)> set;
};
