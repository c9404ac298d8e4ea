// What one keystroke costs in the source editor, all of it, for Python, C++,
// JavaScript and TypeScript files, and for files that are one big item: C++
// inside a namespace, a script inside a function called at once, a Java
// class and a C# class in its namespace: the key goes through the editor widget,
// then the window's thread runs everything it caused (colouring from the
// edited tree, the repaint) until the caret's line is coloured again. The
// re-parse runs on a worker; the bench also waits until it has landed and
// recoloured, and reports the window's thread's CPU time for the whole
// keystroke with that landing, and how long after the key the colours are
// final. The reference is a QScintilla editor set up alike, coloured by
// QScintilla's own lexer for the language (its JavaScript lexer for
// TypeScript, which it has none for), twice: on the source editor's own
// Scintilla widget (which skips QScintilla's accessibility bookkeeping while
// nothing listens), so that the two differ only in how they colour, and on a
// plain QsciScintilla. Files of 2 500, 10 000 and 40 000 lines; keystrokes
// alternate between a letter and Backspace in the middle of the file; both
// editors take turns so that they share the machine's load. Prints medians
// with the quartiles, the median of each round's median with their least and
// greatest, the ratios and the targets: for Python a keystroke at 40 000
// lines within 1.5 times the one at 2 500 lines and under 4 ms; for C++,
// JavaScript, TypeScript and the one-item files within 1.2 times, with the
// colours final within a frame. Exits non-zero when a target is missed.
// Those keystrokes follow each other as soon as the colours are final, so
// the window's thread sleeps as long as the re-parse takes before each key;
// on this kind of machine the same work costs several times more CPU after a
// long sleep. The re-parse walks only the chunk of top-level statements the
// key fell in (a millisecond or less at every size; it walked the whole file,
// tens of milliseconds at 40 000 lines, while files were one tree).
// The bench also types with a pause before each key, as between a typist's
// keys, so that every size starts alike; those figures have no target.
// For each file it also tells how opening went: when the text showed, when
// its colours were final, the longest the window's thread was held
// meanwhile (the first parse runs on the worker, the text plain until its
// colours land), when all of it was coloured (a slice at a time after what
// is shown) and how long showing the middle of the file then takes; no
// targets.
// Run it from the build folder:
//   QT_QPA_PLATFORM=offscreen bench/vantle_source_highlight_bench [python] [cpp] [javascript] [typescript]
//     [cpp-namespace] [javascript-iife] [java] [csharp]
#include "FrameGapProbe.h"
#include "config/AccountScope.h"
#include "source-editor/SourceEditorView.h"
#include "source-editor/SourceFileEditor.h"
#include "theme/ThemeStore.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercsharp.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFontDatabase>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Rounds = 5;
constexpr int KeystrokesPerRound = 40;
constexpr double PythonTargetMs = 4.0;
constexpr double PythonTargetGrowth = 1.5;
constexpr double TargetGrowth = 1.2;
constexpr int PacedKeystrokes = 80;
constexpr int PauseMs = 30;

QByteArray pythonSource(int lines)
{
    QByteArray text;
    for (int i = 0; i * 6 < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "def function_" + n + "(value: int) -> int:\n";
        text += "    \"\"\"Doubles the value and adds " + n + ".\"\"\"\n";
        text += "    # a comment about " + n + "\n";
        text += "    result = value * 2 + " + n + "\n";
        text += "    return result if result > 0 else \"none\"\n\n";
    }
    return text;
}

QByteArray cppSource(int lines)
{
    QByteArray text = "#include <cstdio>\n\n";
    for (int i = 0; i * 8 < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "// Doubles the value and adds " + n + ".\n";
        text += "int function_" + n + "(int value)\n{\n";
        text += "    const char *name = \"function " + n + "\";\n";
        text += "    int result = value * 2 + " + n + ";\n";
        text += "    std::printf(\"%s\\n\", name); /* a note */\n";
        text += "    return result > 0 ? result : 0;\n}\n";
    }
    return text;
}

QByteArray javascriptSource(int lines)
{
    QByteArray text = "import { log } from './log.js';\n\n";
    for (int i = 0; i * 8 < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "// Doubles the value and adds " + n + ".\n";
        text += "export function function_" + n + "(value) {\n";
        text += "  const name = `function ${" + n + "}`;\n";
        text += "  let result = value * 2 + " + n + ";\n";
        text += "  log(name, /x+/g, { answer: 'none' });\n";
        text += "  return result > 0 ? result : null;\n}\n\n";
    }
    return text;
}

// The same functions inside one namespace, as most C++ files are.
QByteArray cppNamespaceSource(int lines)
{
    QByteArray text = "#include <cstdio>\n\nnamespace vantle {\n\n";
    for (int i = 0; i * 8 < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "// Doubles the value and adds " + n + ".\n";
        text += "int function_" + n + "(int value)\n{\n";
        text += "    const char *name = \"function " + n + "\";\n";
        text += "    int result = value * 2 + " + n + ";\n";
        text += "    std::printf(\"%s\\n\", name); /* a note */\n";
        text += "    return result > 0 ? result : 0;\n}\n";
    }
    return text + "\n} // namespace vantle\n";
}

// The same functions inside one function called at once, as older scripts are.
QByteArray javascriptIifeSource(int lines)
{
    QByteArray text = "(function () {\n  'use strict';\n\n";
    for (int i = 0; i * 8 < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "  // Doubles the value and adds " + n + ".\n";
        text += "  function function_" + n + "(value) {\n";
        text += "    const name = `function ${" + n + "}`;\n";
        text += "    let result = value * 2 + " + n + ";\n";
        text += "    log(name, /x+/g, { answer: 'none' });\n";
        text += "    return result > 0 ? result : null;\n  }\n\n";
    }
    return text + "})();\n";
}

// One class holding every method, as Java files are.
QByteArray javaSource(int lines)
{
    QByteArray text = "package vantle;\n\nimport java.util.List;\n\npublic class Module {\n";
    for (int i = 0; i * 8 < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "    // Doubles the value and adds " + n + ".\n";
        text += "    public int function_" + n + "(int value) {\n";
        text += "        String name = \"function " + n + "\";\n";
        text += "        int result = value * 2 + " + n + ";\n";
        text += "        System.out.println(name); /* a note */\n";
        text += "        return result > 0 ? result : 0;\n    }\n\n";
    }
    return text + "}\n";
}

// One class in one namespace, as C# files are.
QByteArray csharpSource(int lines)
{
    QByteArray text = "using System;\n\nnamespace Vantle\n{\n    public class Module\n    {\n";
    for (int i = 0; i * 8 < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "        // Doubles the value and adds " + n + ".\n";
        text += "        public int Function" + n + "(int value)\n        {\n";
        text += "            string name = \"function " + n + "\";\n";
        text += "            int result = value * 2 + " + n + ";\n";
        text += "            return result > 0 ? result : 0;\n        }\n";
    }
    return text + "    }\n}\n";
}

QByteArray typescriptSource(int lines)
{
    QByteArray text = "import { log } from './log';\n\n";
    for (int i = 0; i * 8 < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "// Doubles the value and adds " + n + ".\n";
        text += "export function function_" + n + "(value: number): number | null {\n";
        text += "  const name: string = `function ${" + n + "}`;\n";
        text += "  let result = value * 2 + " + n + ";\n";
        text += "  log(name, { answer: 'none' } as const);\n";
        text += "  return result > 0 ? result : null;\n}\n\n";
    }
    return text;
}

// A language the bench types in: its file, its text and QScintilla's lexer for it.
struct Language
{
    const char *name;
    const char *extension;
    QByteArray (*source)(int lines);
    QsciLexer *(*lexer)(QObject *parent);
    double targetGrowth;
    // Key to painted at 40 000 lines, for Python; the colours final, for the others.
    double targetMs;
};

const Language languages[] = {
    {"python", "py", pythonSource, [](QObject *parent) -> QsciLexer * { return new QsciLexerPython(parent); },
     PythonTargetGrowth, PythonTargetMs},
    {"cpp", "cpp", cppSource, [](QObject *parent) -> QsciLexer * { return new QsciLexerCPP(parent); }, TargetGrowth,
     FrameMs},
    {"javascript", "js", javascriptSource,
     [](QObject *parent) -> QsciLexer * { return new QsciLexerJavaScript(parent); }, TargetGrowth, FrameMs},
    {"typescript", "ts", typescriptSource,
     [](QObject *parent) -> QsciLexer * { return new QsciLexerJavaScript(parent); }, TargetGrowth, FrameMs},
    {"cpp-namespace", "cpp", cppNamespaceSource,
     [](QObject *parent) -> QsciLexer * { return new QsciLexerCPP(parent); }, TargetGrowth, FrameMs},
    {"javascript-iife", "js", javascriptIifeSource,
     [](QObject *parent) -> QsciLexer * { return new QsciLexerJavaScript(parent); }, TargetGrowth, FrameMs},
    {"java", "java", javaSource, [](QObject *parent) -> QsciLexer * { return new QsciLexerJava(parent); },
     TargetGrowth, FrameMs},
    {"csharp", "cs", csharpSource, [](QObject *parent) -> QsciLexer * { return new QsciLexerCSharp(parent); },
     TargetGrowth, FrameMs},
};

struct Quartiles
{
    double low = 0;
    double median = 0;
    double high = 0;
};

Quartiles quartiles(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[size_t(q * double(values.size() - 1) + 0.5)]; };
    return {at(0.25), at(0.5), at(0.75)};
}

// The median of each round's median, with the least and the greatest of them.
struct Rounded
{
    double least = 0;
    double median = 0;
    double greatest = 0;
};

Rounded overRounds(const std::vector<double> &values)
{
    std::vector<double> medians;
    for (int round = 0; round < Rounds; ++round) {
        const auto first = values.begin() + round * KeystrokesPerRound;
        medians.push_back(quartiles(std::vector<double>(first, first + KeystrokesPerRound)).median);
    }
    std::sort(medians.begin(), medians.end());
    return {medians.front(), medians[medians.size() / 2], medians.back()};
}

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Puts the caret inside an identifier halfway down and shows it.
void placeCaret(QsciScintilla *sci)
{
    const QByteArray text = sci->text().toUtf8();
    const auto at = text.indexOf("result = value", text.size() / 2) + 3;
    int line = 0;
    int index = 0;
    sci->lineIndexFromPosition(int(at), &line, &index);
    sci->setCursorPosition(line, index);
    sci->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, std::max(0, line - 10));
    sci->setFocus();
    QCoreApplication::processEvents();
}

// How opening a file went: when its text showed, when its colours were
// final, and the longest the window's thread was held meanwhile.
struct Opening
{
    double shownMs = 0;
    double colouredMs = 0;
    double longestGapMs = 0;
    // When all of it was coloured; then the caret put halfway down and
    // that part shown, coloured.
    double colouredThroughMs = 0;
    double longestAheadGapMs = 0;
    double jumpMs = 0;
};

std::unique_ptr<SourceFileEditor> openEditor(ThemeStore &theme, const QString &path, Opening &opening)
{
    QElapsedTimer clock;
    clock.start();
    auto editor = std::make_unique<SourceFileEditor>(theme, path);
    editor->resize(900, 700);
    editor->show();
    QEventLoop loop;
    // The gaps between a 1 ms timer's ticks, up to the colours landing: a
    // block before the first tick or after the last one counts too.
    qint64 lastTick = clock.nsecsElapsed();
    QTimer tick;
    double *longest = &opening.longestGapMs;
    const auto gap = [&] {
        const qint64 now = clock.nsecsElapsed();
        *longest = std::max(*longest, double(now - lastTick) / 1e6);
        lastTick = now;
    };
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, gap);
    tick.start();
    const auto coloured = [&] {
        if (!editor->loaded() || !editor->highlightSettled())
            return;
        opening.colouredMs = double(clock.nsecsElapsed()) / 1e6;
        gap();
        longest = &opening.longestAheadGapMs;
        loop.quit();
    };
    QObject::connect(editor.get(), &SourceFileEditor::loadedChanged, &loop, [&] {
        opening.shownMs = double(clock.nsecsElapsed()) / 1e6;
        coloured();
    });
    QObject::connect(editor.get(), &SourceFileEditor::highlightSettledChanged, &loop, coloured);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!editor->loaded() || !editor->highlightSettled())
        return nullptr;
    // The rest is coloured a slice at a time after what is shown.
    QsciScintilla *sci = editor->editor();
    waitFor([&] {
        return sci->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)
               >= sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    });
    opening.colouredThroughMs = double(clock.nsecsElapsed()) / 1e6;
    gap();
    tick.stop();
    QElapsedTimer jump;
    jump.start();
    placeCaret(sci);
    opening.jumpMs = double(jump.nsecsElapsed()) / 1e6;
    return editor;
}

// A QScintilla editor like the source editor's (font, size, line numbers,
// caret line, brace matching), coloured by QScintilla's lexer for the
// language; on the source editor's widget or a plain QsciScintilla.
std::unique_ptr<QsciScintilla> openLexerEditor(const Language &language, const QByteArray &text, bool plain)
{
    std::unique_ptr<QsciScintilla> sci(plain ? new QsciScintilla : new SourceEditorView);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(13);
    QsciLexer *lexer = language.lexer(sci.get());
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    sci->setUtf8(true);
    sci->setLexer(lexer);
    sci->setWrapMode(QsciScintilla::WrapNone);
    sci->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    sci->setCaretLineVisible(true);
    sci->setFolding(QsciScintilla::NoFoldStyle);
    sci->setMarginType(0, QsciScintilla::NumberMargin);
    sci->setMarginLineNumbers(0, true);
    sci->setMarginWidth(0, QStringLiteral("000000"));
    sci->setText(QString::fromUtf8(text));
    sci->resize(900, 700);
    sci->show();
    QCoreApplication::processEvents();
    placeCaret(sci.get());
    return sci;
}

// Whether everything up to the end of the caret's line is coloured.
bool caretLineStyled(QsciScintilla *sci)
{
    int line = 0;
    int index = 0;
    sci->getCursorPosition(&line, &index);
    const auto lineEnd = sci->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    return sci->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) >= lineEnd;
}

// Lets the window's thread idle, as between a typist's keys.
void pause()
{
    QEventLoop idle;
    QTimer::singleShot(PauseMs, &idle, &QEventLoop::quit);
    idle.exec();
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Keystroke
{
    double ms = 0;        // key to painted, wall time on the window's thread
    double cpuMs = 0;     // the window's thread's CPU time, the landing included
    double settledMs = 0; // key to final colours, wall time
};

// One keystroke and the work it causes on the window's thread, then the wait
// for the colours to be final (`settled`).
Keystroke keystroke(QsciScintilla *sci, bool letter, const std::function<bool()> &settled)
{
    const int key = letter ? Qt::Key_X : Qt::Key_Backspace;
    const QString typed = letter ? QStringLiteral("x") : QString();
    Keystroke result;
    const double cpuBefore = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(sci, &press);
    QCoreApplication::sendEvent(sci, &release);
    QCoreApplication::processEvents();
    result.ms = double(clock.nsecsElapsed()) / 1e6;
    if (!caretLineStyled(sci))
        std::fprintf(stderr, "warning: the caret's line was not coloured after a keystroke\n");
    // Sleeps until the worker's answer arrives, so only real work counts.
    while (!settled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    result.settledMs = double(clock.nsecsElapsed()) / 1e6;
    result.cpuMs = threadCpuMs() - cpuBefore;
    return result;
}

struct Figures
{
    int lines = 0;
    Quartiles ours;
    Quartiles oursCpu;
    Quartiles oursSettled;
    Rounded oursRounds;
    Rounded oursSettledRounds;
    Opening opening;
    Quartiles lexer;
    Quartiles lexerCpu;
    Quartiles plainLexer;
    Quartiles plainLexerCpu;
    Quartiles pacedOurs;
    Quartiles pacedOursCpu;
    Quartiles pacedLexerCpu;
};

Figures measure(ThemeStore &theme, const QString &folder, const Language &language, int lines)
{
    const QString path = folder + QStringLiteral("/module_%1.%2").arg(lines).arg(QLatin1String(language.extension));
    const QByteArray source = language.source(lines);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(source);
    file.close();

    Opening opening;
    std::unique_ptr<SourceFileEditor> ours = openEditor(theme, path, opening);
    std::unique_ptr<QsciScintilla> lexer = openLexerEditor(language, source, false);
    std::unique_ptr<QsciScintilla> plainLexer = openLexerEditor(language, source, true);
    Figures figures;
    figures.opening = opening;
    figures.lines = ours ? ours->editor()->lines() : 0;
    if (!ours)
        return figures;
    const std::function<bool()> oursSettled = [&] { return ours->highlightSettled(); };
    const std::function<bool()> lexerSettled = [] { return true; };
    std::vector<double> oursMs, oursCpu, oursFinal, lexerMs, lexerCpu, plainMs, plainCpu;
    // A few keystrokes first, unmeasured, to warm the caches.
    for (int i = 0; i < 4; ++i) {
        keystroke(ours->editor(), i % 2 == 0, oursSettled);
        keystroke(lexer.get(), i % 2 == 0, lexerSettled);
        keystroke(plainLexer.get(), i % 2 == 0, lexerSettled);
    }
    for (int round = 0; round < Rounds; ++round) {
        for (int i = 0; i < KeystrokesPerRound; ++i) {
            const Keystroke k = keystroke(ours->editor(), i % 2 == 0, oursSettled);
            oursMs.push_back(k.ms);
            oursCpu.push_back(k.cpuMs);
            oursFinal.push_back(k.settledMs);
        }
        for (int i = 0; i < KeystrokesPerRound; ++i) {
            const Keystroke k = keystroke(lexer.get(), i % 2 == 0, lexerSettled);
            lexerMs.push_back(k.ms);
            lexerCpu.push_back(k.cpuMs);
        }
        for (int i = 0; i < KeystrokesPerRound; ++i) {
            const Keystroke k = keystroke(plainLexer.get(), i % 2 == 0, lexerSettled);
            plainMs.push_back(k.ms);
            plainCpu.push_back(k.cpuMs);
        }
    }
    std::vector<double> pacedMs, pacedCpu, pacedLexer;
    for (int i = 0; i < PacedKeystrokes; ++i) {
        pause();
        const Keystroke k = keystroke(ours->editor(), i % 2 == 0, oursSettled);
        pacedMs.push_back(k.ms);
        pacedCpu.push_back(k.cpuMs);
        pause();
        pacedLexer.push_back(keystroke(lexer.get(), i % 2 == 0, lexerSettled).cpuMs);
    }
    figures.pacedOurs = quartiles(pacedMs);
    figures.pacedOursCpu = quartiles(pacedCpu);
    figures.pacedLexerCpu = quartiles(pacedLexer);
    figures.ours = quartiles(oursMs);
    figures.oursCpu = quartiles(oursCpu);
    figures.oursSettled = quartiles(oursFinal);
    figures.oursRounds = overRounds(oursMs);
    figures.oursSettledRounds = overRounds(oursFinal);
    figures.lexer = quartiles(lexerMs);
    figures.lexerCpu = quartiles(lexerCpu);
    figures.plainLexer = quartiles(plainMs);
    figures.plainLexerCpu = quartiles(plainCpu);
    return figures;
}

void print(const char *name, const Quartiles &q)
{
    std::printf("  %-44s median %7.3f ms  (quartiles %7.3f .. %7.3f)\n", name, q.median, q.low, q.high);
}

void print(const char *name, const Rounded &r)
{
    std::printf("  %-44s median %7.3f ms  (least %7.3f, greatest %7.3f)\n", name, r.median, r.least, r.greatest);
}

// Types in one language's files; whether its targets are met.
bool measureLanguage(ThemeStore &theme, const QString &folder, const Language &language)
{
    std::vector<Figures> all;
    for (const int lines : {2500, 10000, 40000}) {
        all.push_back(measure(theme, folder, language, lines));
        const Figures &f = all.back();
        std::printf("%s file of %d lines, %d keystrokes each:\n", language.name, f.lines, Rounds * KeystrokesPerRound);
        std::printf("  opened: text shown after %.1f ms, colours final after %.1f ms, window's thread held at most "
                    "%.1f ms; all coloured after %.1f ms (held at most %.1f ms meanwhile), then shown and coloured "
                    "halfway down in %.1f ms\n",
                    f.opening.shownMs, f.opening.colouredMs, f.opening.longestGapMs, f.opening.colouredThroughMs,
                    f.opening.longestAheadGapMs, f.opening.jumpMs);
        print("tree-sitter editor, key to painted", f.ours);
        print("tree-sitter editor, window thread CPU", f.oursCpu);
        print("tree-sitter editor, key to final colours", f.oursSettled);
        std::printf("  over the %d rounds' medians:\n", Rounds);
        print("  tree-sitter editor, key to painted", f.oursRounds);
        print("  tree-sitter editor, key to final colours", f.oursSettledRounds);
        print("QScintilla lexer, key to painted", f.lexer);
        print("QScintilla lexer, window thread CPU", f.lexerCpu);
        print("lexer on a plain QsciScintilla, key to painted", f.plainLexer);
        print("lexer on a plain QsciScintilla, thread CPU", f.plainLexerCpu);
        std::printf("  ratio tree-sitter / lexer: key to painted %.2f, window thread CPU %.2f\n",
                    f.ours.median / f.lexer.median, f.oursCpu.median / f.lexerCpu.median);
        std::printf("  with %d ms idle before each key, %d keystrokes each:\n", PauseMs, PacedKeystrokes);
        print("  tree-sitter editor, key to painted", f.pacedOurs);
        print("  tree-sitter editor, window thread CPU", f.pacedOursCpu);
        print("  QScintilla lexer, window thread CPU", f.pacedLexerCpu);
    }
    const Figures &small = all.front();
    const Figures &large = all.back();
    const double growth = large.ours.median / small.ours.median;
    const double cpuGrowth = large.oursCpu.median / small.oursCpu.median;
    const double settledGrowth = large.oursSettled.median / small.oursSettled.median;
    const bool python = QByteArrayView(language.name) == "python";
    std::printf("%s, keystroke at 40000 lines / at 2500 lines: key to painted %.2f, window thread CPU %.2f (target "
                "<= %.1f), final colours %.2f\n",
                language.name, growth, cpuGrowth, language.targetGrowth, settledGrowth);
    std::printf("%s, keystroke at 40000 lines: key to painted %.3f ms, window thread CPU %.3f ms%s\n", language.name,
                large.ours.median, large.oursCpu.median,
                python ? qPrintable(QStringLiteral(" (target < %1 ms)").arg(language.targetMs)) : "");
    std::printf("%s, with %d ms idle before each key, at 40000 lines / at 2500 lines: key to painted %.2f, window "
                "thread CPU %.2f (no target)\n",
                language.name, PauseMs, large.pacedOurs.median / small.pacedOurs.median,
                large.pacedOursCpu.median / small.pacedOursCpu.median);
    std::printf("%s, colours final at 40000 lines after %.1f ms (the re-parse on the worker; %s)\n", language.name,
                large.oursSettled.median,
                python ? "no target" : qPrintable(QStringLiteral("target < %1 ms").arg(language.targetMs)));
    const bool grew = growth <= language.targetGrowth && cpuGrowth <= language.targetGrowth;
    if (python)
        return grew && large.ours.median < language.targetMs && large.oursCpu.median < language.targetMs;
    return grew && large.oursSettled.median < language.targetMs;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    AccountScope accountScope;
    ThemeStore theme(accountScope);

    QStringList wanted = app.arguments().mid(1);
    bool met = true;
    for (const Language &language : languages) {
        if (wanted.isEmpty() || wanted.contains(QLatin1String(language.name)))
            met = measureLanguage(theme, folder.path(), language) && met;
    }
    return met ? 0 : 1;
}
