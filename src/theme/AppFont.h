#pragma once

#include <QList>
#include <QString>

#include <optional>

// Raw value = case name; iterable in declaration order.
enum class AppFont { systemMono, menlo, courier, systemSans };

QString rawValue(AppFont value);
// Exact, case-sensitive match; nothing for any other text.
std::optional<AppFont> appFontFromRawValue(const QString &raw);
const QList<AppFont> &allAppFonts();
