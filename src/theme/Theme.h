#pragma once

#include "theme/AppFont.h"
#include "theme/AppTextSize.h"
#include "theme/AppTheme.h"

#include <QColor>
#include <QFont>
#include <QString>

// Theme helpers shared by native views and every HTML page the app builds.

// The `:root` rule of CSS variables for one appearance: six lines joined by
// line feeds, no line feed after the last. Pure.
QString themeCSSRootBlock(AppTheme theme, AppFont font, AppTextSize textSize);
// The same rule for the appearance stored in the current account scope.
// Reads the stored values on every call, so it may be used wherever HTML is built.
QString themeCSSRootBlock();

// "theme-font-size" raw values, e.g. "matrix-systemMono-medium"; HTML views
// rebuild their page when it changes.
QString appearanceKey(AppTheme theme, AppFont font, AppTextSize textSize);
QString appearanceKey();

// The CSS font stack of a font, used verbatim in the CSS block.
QString cssFontStack(AppFont font);

// The widget font of `font` at `size` points. Families that do not exist on
// this platform map to installed equivalents: the system monospace face for
// systemMono, DejaVu Sans Mono for Menlo (Menlo derives from it), Liberation
// Mono for Courier New (metric-compatible). The three monospaced choices are
// always fixed-pitch faces and systemSans never is one.
QFont appFont(AppFont font, double size);

// `preferred` if it resolves to a fixed-pitch face, else the packaged DejaVu
// Sans Mono: fontconfig may call a face "monospace" whose glyphs are not all
// one width, and columns of text do not line up in it.
QFont fixedPitchFont(const QFont &preferred);
// `preferred` unless it resolves to a fixed-pitch face, else DejaVu Sans.
QFont proportionalFont(const QFont &preferred);

// For the code editor's colours: one leading "#" dropped, the leading hex
// number's low 24 bits as RGB, opacity 1; text without hex digits gives black.
QColor nsColorFromHex(const QString &hex);
