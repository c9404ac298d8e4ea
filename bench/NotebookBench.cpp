// How fast a large notebook is read and written. Builds a notebook of about
// 20 MB (code cells whose outputs carry base64 PNG images and text), then
// times reading it and writing it back with the notebook model, and in the
// same run parsing and writing it with QJsonDocument (indented), taking
// turns, median of nine each, and prints both and the ratio.
// Run it from the build folder: bench/vantle_notebook_bench
#include "notebooks/Notebook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qsizetype TargetBytes = 20 * 1024 * 1024;

QByteArray makeNotebook()
{
    QRandomGenerator random(48);
    QJsonArray cells;
    qsizetype size = 0;
    for (int i = 0; size < TargetBytes; ++i) {
        QByteArray image(96 * 1024, Qt::Uninitialized);
        for (char &c : image)
            c = char(random.generate() & 0xff);
        const QString png = QString::fromLatin1(image.toBase64());
        QJsonArray text;
        for (int line = 0; line < 40; ++line)
            text.append(QStringLiteral("row %1 value %2 path a/b/c\n").arg(line).arg(random.generateDouble()));
        const QJsonArray outputs{
            QJsonObject{{u"output_type"_qs, u"stream"_qs}, {u"name"_qs, u"stdout"_qs}, {u"text"_qs, text}},
            QJsonObject{{u"output_type"_qs, u"display_data"_qs},
                        {u"metadata"_qs, QJsonObject{{u"width"_qs, 640}, {u"scale"_qs, 1.5}}},
                        {u"data"_qs, QJsonObject{{u"image/png"_qs, png}, {u"text/plain"_qs, u"<Figure>"_qs}}}}};
        cells.append(QJsonObject{{u"cell_type"_qs, u"code"_qs},
                                 {u"id"_qs, QStringLiteral("cell-%1").arg(i)},
                                 {u"metadata"_qs, QJsonObject{}},
                                 {u"execution_count"_qs, i + 1},
                                 {u"source"_qs, QJsonArray{u"import matplotlib\n"_qs, u"plot(%1)"_qs.arg(i)}},
                                 {u"outputs"_qs, outputs}});
        size += png.size() + 40 * 40;
    }
    return QJsonDocument(QJsonObject{{u"cells"_qs, cells},
                                     {u"nbformat"_qs, 4},
                                     {u"nbformat_minor"_qs, 5},
                                     {u"metadata"_qs, Notebook::defaultMetadata()}})
        .toJson(QJsonDocument::Compact);
}

constexpr int Rounds = 9;

template<typename Work>
double timeOnceMs(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray bytes = makeNotebook();
    qsizetype sink = 0;
    std::vector<double> oursRuns;
    std::vector<double> qtRuns;
    const auto runOurs = [&] {
        oursRuns.push_back(timeOnceMs([&] {
            const Notebook::ReadResult read = Notebook::parse(bytes);
            sink += read.notebook->serialized().size();
        }));
    };
    const auto runQt = [&] {
        qtRuns.push_back(timeOnceMs([&] {
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            sink += document.toJson(QJsonDocument::Indented).size();
        }));
    };
    // The two take turns, each going first every other round, so a change
    // in the machine's load meanwhile falls on both alike.
    for (int round = 0; round < Rounds; ++round) {
        if (round % 2 == 0) {
            runOurs();
            runQt();
        } else {
            runQt();
            runOurs();
        }
    }
    const double ours = median(oursRuns);
    const double qt = median(qtRuns);
    std::printf("notebook of %.1f MB, read and write, taking turns, median of %d\n",
                double(bytes.size()) / (1024 * 1024), Rounds);
    std::printf("  Notebook (parse, model, our writer): %8.1f ms\n", ours);
    std::printf("  QJsonDocument (parse, indented):     %8.1f ms\n", qt);
    std::printf("  ratio: %.2f×  (%lld)\n", ours / qt, static_cast<long long>(sink % 7));
    return 0;
}
