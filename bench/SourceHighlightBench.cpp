// One keystroke in a 10 000-line source file: the incremental re-parse and
// re-colouring the source editor does, against a full parse and colouring of
// the same file. Prints both times and their ratio.
#include "source-editor/TreeSitterHighlighter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

QByteArray pythonSource(int lines)
{
    QByteArray text;
    for (int i = 0; text.count('\n') < lines; ++i) {
        text += "def function_" + QByteArray::number(i) + "(value: int) -> int:\n";
        text += "    # doubles the value and adds " + QByteArray::number(i) + "\n";
        text += "    result = value * 2 + " + QByteArray::number(i) + "\n";
        text += "    return result if result > 0 else \"none\"\n\n";
    }
    return text;
}

// Microseconds per run, the median of `runs`.
template<typename F>
double medianMicros(int runs, F &&f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        times.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QByteArray text = pythonSource(10000);
    const int lines = int(text.count('\n'));

    TreeSitterHighlighter full(QStringLiteral("python"));
    const double fullMicros = medianMicros(5, [&] {
        full.parse(text.constData(), uint32_t(text.size()));
        const auto styles = full.styles(text.constData(), 0, uint32_t(text.size()));
        (void)styles;
    });

    TreeSitterHighlighter incremental(QStringLiteral("python"));
    incremental.parse(text.constData(), uint32_t(text.size()));
    // One character typed in the middle of a line halfway down, then removed again.
    const int at = text.indexOf("result = value", text.size() / 2);
    const int row = int(text.left(at).count('\n'));
    const int column = at - (text.lastIndexOf('\n', at) + 1);
    bool insert = true;
    const double keystrokeMicros = medianMicros(51, [&] {
        TreeSitterHighlighter::Edit edit;
        edit.startByte = uint32_t(at);
        edit.start = {uint32_t(row), uint32_t(column)};
        if (insert) {
            text.insert(at, 'x');
            edit.oldEndByte = edit.startByte;
            edit.oldEnd = edit.start;
            edit.newEndByte = edit.startByte + 1;
            edit.newEnd = {uint32_t(row), uint32_t(column + 1)};
        } else {
            text.remove(at, 1);
            edit.oldEndByte = edit.startByte + 1;
            edit.oldEnd = {uint32_t(row), uint32_t(column + 1)};
            edit.newEndByte = edit.startByte;
            edit.newEnd = edit.start;
        }
        insert = !insert;
        incremental.edit(edit);
        const auto [start, end] = incremental.reparse(text.constData(), uint32_t(text.size()));
        const auto styles = incremental.styles(text.constData(), start, end);
        (void)styles;
    });

    std::printf("source file: %d lines, %lld bytes (python)\n", lines, static_cast<long long>(text.size()));
    std::printf("full parse + highlight:          %10.0f us\n", fullMicros);
    std::printf("keystroke re-parse + restyle:    %10.0f us\n", keystrokeMicros);
    std::printf("ratio full / keystroke:          %10.1f\n", fullMicros / keystrokeMicros);
    return 0;
}
