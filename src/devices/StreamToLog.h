#pragma once

#include "devices/LineBuffer.h"
#include "devices/ToolRunner.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// Streams an xcrun run into a model's log: each piece goes into `pending`
// (and `collected`, when given) on the worker, and `drain` moves it into the
// log on the owner's thread while `owner` lives. A last drain runs before the
// exit status is handed back, so the lines that follow come after the output.
QCoro::Task<int> streamToLog(ToolRunner &runner, QStringList arguments, QPointer<QObject> owner,
                             std::shared_ptr<LineBuffer> pending, std::function<void()> drain,
                             std::shared_ptr<LineBuffer> collected = {});
