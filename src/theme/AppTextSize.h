#pragma once

#include <QList>
#include <QString>

#include <optional>

// Raw value = case name; iterable in declaration order.
enum class AppTextSize { small, medium, large };

QString rawValue(AppTextSize value);
// Exact, case-sensitive match; nothing for any other text.
std::optional<AppTextSize> appTextSizeFromRawValue(const QString &raw);
const QList<AppTextSize> &allAppTextSizes();
// Body text size in points: small 12, medium 13.5, large 16.
double baseSize(AppTextSize value);
