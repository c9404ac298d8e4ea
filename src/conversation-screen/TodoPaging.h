#pragma once

#include "runtime/TodoItem.h"

#include <QList>
#include <QString>

// How the to-do checklist pages and sums up the agent's list.
namespace TodoPaging {

inline constexpr int PageSize = 8;

int completedCount(const QList<TodoItem> &todos);
// At least 1: an empty list counts as one page.
int pageCount(int itemCount);
// The stored page, kept within the list's pages without changing what is stored.
int currentPage(int storedPage, int itemCount);
// Indexes in the whole list of the items on `page`.
QList<int> pageIndexes(int page, int itemCount);
// The page of the first item not completed; none when all are done or the list is empty.
std::optional<int> firstOpenPage(const QList<TodoItem> &todos);
// "Tasks · 3/5", then " · all done" or " · run ended" once the run is over.
QString summary(const QList<TodoItem> &todos, bool isRunning);

} // namespace TodoPaging
