#pragma once

#include <functional>

class QKeyEvent;
class QMouseEvent;
class QWidget;

// What a click or a key means to a row of a list: the one rule every row
// follows, so that lists answer the mouse and keyboard alike.
namespace RowInput {

// A left-button release inside `row`: a click that ended on it.
bool isClick(const QWidget &row, const QMouseEvent &event);
// Return, Enter or Space call `open`; Delete or Backspace call `remove` when
// the row has one. False for any other key, which the row passes on.
bool keyPressed(const QKeyEvent &event, const std::function<void()> &open, const std::function<void()> &remove = {});

} // namespace RowInput
