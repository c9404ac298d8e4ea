#pragma once

#include <QList>
#include <QString>

#include <optional>

// Raw value = case name; iterable in declaration order.
enum class AppTheme { matrix, amber, ocean, light, contrast };

QString rawValue(AppTheme value);
// Exact, case-sensitive match; nothing for any other text.
std::optional<AppTheme> appThemeFromRawValue(const QString &raw);
const QList<AppTheme> &allAppThemes();
