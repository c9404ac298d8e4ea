// What one keystroke costs in the source editor of a Python file, all of it:
// the key goes through the editor widget, then the window's thread runs
// everything it caused (re-parse, re-colouring, the repaint) until the caret's
// line is coloured again. The reference is the same editor coloured by
// QScintilla's own Python lexer instead of tree-sitter. Files of 2 500,
// 10 000 and 40 000 lines; keystrokes alternate between a letter and
// Backspace in the middle of the file; both editors take turns so that they
// share the machine's load. Prints medians with the quartiles, the ratios and
// the targets: a keystroke at 40 000 lines within 1.5 times the one at 2 500
// lines and under 4 ms. Exits non-zero when a target is missed.
// Run it from the build folder: QT_QPA_PLATFORM=offscreen bench/vantle_source_highlight_bench
#include "FrameGapProbe.h"
#include "core/ThemeStore.h"
#include "source-editor/SourceFileEditor.h"

#include <Qsci/qscilexerpython.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Rounds = 5;
constexpr int KeystrokesPerRound = 40;
constexpr double TargetMs = 4.0;
constexpr double TargetGrowth = 1.5;

QByteArray pythonSource(int lines)
{
    QByteArray text;
    for (int i = 0; text.count('\n') < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "def function_" + n + "(value: int) -> int:\n";
        text += "    \"\"\"Doubles the value and adds " + n + ".\"\"\"\n";
        text += "    # a comment about " + n + "\n";
        text += "    result = value * 2 + " + n + "\n";
        text += "    return result if result > 0 else \"none\"\n\n";
    }
    return text;
}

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

// An editor of the file with its caret inside an identifier halfway down,
// shown and coloured.
std::unique_ptr<SourceFileEditor> openEditor(const QString &path, bool ownLexer)
{
    auto editor = std::make_unique<SourceFileEditor>(ThemeStore::shared(), path);
    editor->resize(900, 700);
    editor->show();
    if (!waitFor([&] { return editor->loaded(); }))
        return nullptr;
    QsciScintilla *sci = editor->editor();
    if (ownLexer)
        sci->setLexer(new QsciLexerPython(sci));
    const QByteArray text = sci->text().toUtf8();
    const auto at = text.indexOf("result = value", text.size() / 2) + 3;
    const auto line = int(sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(at)));
    sci->setCursorPosition(line, 7);
    sci->ensureLineVisible(line);
    sci->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, std::max(0, line - 10));
    sci->setFocus();
    QCoreApplication::processEvents();
    return editor;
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

// One keystroke and the work it causes on the window's thread, in ms.
double keystroke(QsciScintilla *sci, bool letter)
{
    const int key = letter ? Qt::Key_X : Qt::Key_Backspace;
    const QString typed = letter ? QStringLiteral("x") : QString();
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(sci, &press);
    QCoreApplication::sendEvent(sci, &release);
    QCoreApplication::processEvents();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!caretLineStyled(sci))
        std::fprintf(stderr, "warning: the caret's line was not coloured after a keystroke\n");
    return ms;
}

struct Figures
{
    int lines = 0;
    Quartiles ours;
    Quartiles lexer;
};

Figures measure(const QString &folder, int lines)
{
    const QString path = folder + QStringLiteral("/module_%1.py").arg(lines);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pythonSource(lines));
    file.close();

    std::unique_ptr<SourceFileEditor> ours = openEditor(path, false);
    std::unique_ptr<SourceFileEditor> lexer = openEditor(path, true);
    Figures figures;
    figures.lines = ours ? ours->editor()->lines() : 0;
    if (!ours || !lexer)
        return figures;
    std::vector<double> oursMs;
    std::vector<double> lexerMs;
    // A few keystrokes first, unmeasured, to warm the caches.
    for (int i = 0; i < 4; ++i) {
        keystroke(ours->editor(), i % 2 == 0);
        keystroke(lexer->editor(), i % 2 == 0);
    }
    for (int round = 0; round < Rounds; ++round) {
        for (int i = 0; i < KeystrokesPerRound; ++i)
            oursMs.push_back(keystroke(ours->editor(), i % 2 == 0));
        for (int i = 0; i < KeystrokesPerRound; ++i)
            lexerMs.push_back(keystroke(lexer->editor(), i % 2 == 0));
    }
    figures.ours = quartiles(oursMs);
    figures.lexer = quartiles(lexerMs);
    return figures;
}

void print(const char *name, const Quartiles &q)
{
    std::printf("  %-26s median %7.3f ms  (quartiles %7.3f .. %7.3f)\n", name, q.median, q.low, q.high);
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

    std::vector<Figures> all;
    for (const int lines : {2500, 10000, 40000}) {
        all.push_back(measure(folder.path(), lines));
        const Figures &figures = all.back();
        std::printf("python file of %d lines, %d keystrokes each:\n", figures.lines, Rounds * KeystrokesPerRound);
        print("tree-sitter editor", figures.ours);
        print("QScintilla Python lexer", figures.lexer);
        std::printf("  ratio tree-sitter / lexer: %7.2f\n", figures.ours.median / figures.lexer.median);
    }
    const double growth = all.back().ours.median / all.front().ours.median;
    const double largest = all.back().ours.median;
    std::printf("keystroke at 40000 lines / at 2500 lines: %.2f (target <= %.1f)\n", growth, TargetGrowth);
    std::printf("keystroke at 40000 lines: %.3f ms (target < %.1f ms)\n", largest, TargetMs);
    return growth <= TargetGrowth && largest < TargetMs ? 0 : 1;
}
