/*
 * Derives page numbers, item indexes and the summary line from a to-do list's length and statuses,
 * keeping no state between calls.
 */
#include "conversation-screen/TodoPaging.h"

#include <algorithm>

namespace TodoPaging {

int completedCount(const QList<TodoItem> &todos)
{
    return int(std::count_if(todos.begin(), todos.end(),
                             [](const TodoItem &item) { return item.status == TodoItem::Status::completed; }));
}

int pageCount(int itemCount)
{
    // Rounds up: 8 items give 15 / 8 = 1 page, 9 give 16 / 8 = 2. The floor of 1 also keeps the
    // upper bound in currentPage from falling below 0, which std::clamp requires.
    return std::max(1, (itemCount + PageSize - 1) / PageSize);
}

int currentPage(int storedPage, int itemCount)
{
    return std::clamp(storedPage, 0, pageCount(itemCount) - 1);
}

QList<int> pageIndexes(int page, int itemCount)
{
    QList<int> indexes;
    // The last page stops at the item count: page 1 of 11 items gives 8, 9, 10.
    for (int i = page * PageSize; i < std::min(itemCount, page * PageSize + PageSize); ++i)
        indexes.append(i);
    return indexes;
}

std::optional<int> firstOpenPage(const QList<TodoItem> &todos)
{
    for (int i = 0; i < todos.size(); ++i) {
        // Pages count from 0, so a first open item at index 9 gives page 1.
        if (todos.at(i).status != TodoItem::Status::completed)
            return i / PageSize;
    }
    return std::nullopt;
}

QString summary(const QList<TodoItem> &todos, bool isRunning)
{
    const int done = completedCount(todos);
    QString text = QStringLiteral("Tasks · %1/%2").arg(done).arg(todos.size());
    if (!isRunning)
        text += done == todos.size() ? QStringLiteral(" · all done") : QStringLiteral(" · run ended");
    return text;
}

} // namespace TodoPaging
