#pragma once

#include <QString>

// The processor's marketing name as the system reports it ("AMD Ryzen 7
// 5800X 8-Core Processor"); the architecture name when none is reported.
QString processorName();
QString processorName(const QByteArray &cpuinfo);
