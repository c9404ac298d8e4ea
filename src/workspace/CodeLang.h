#pragma once

#include <QString>

// The languages the code editor's regular-expression colouring knows, in
// their declared order.
enum class CodeLang { python, javascript, swift, html, css, json, markdown, plain };

// The language of a file extension, lower-cased first; plain for anything
// unknown, also for an empty extension.
CodeLang codeLangForExtension(const QString &extension);
// The same for a whole path: its last suffix ("Makefile" has none).
CodeLang codeLangForPath(const QString &path);
