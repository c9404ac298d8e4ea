#include "notebooks/Notebook.h"
#include "notebooks/OutputPreview.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

QJsonObject stream(const QJsonValue &text)
{
    return QJsonObject{{u"output_type"_qs, u"stream"_qs}, {u"name"_qs, u"stdout"_qs}, {u"text"_qs, text}};
}

QJsonObject result(const QString &plain)
{
    return QJsonObject{{u"output_type"_qs, u"execute_result"_qs},
                       {u"data"_qs, QJsonObject{{u"text/plain"_qs, plain}}}};
}

QJsonObject error(const QStringList &traceback)
{
    return QJsonObject{{u"output_type"_qs, u"error"_qs}, {u"traceback"_qs, QJsonArray::fromStringList(traceback)}};
}

QJsonObject picture()
{
    return QJsonObject{{u"output_type"_qs, u"display_data"_qs}, {u"data"_qs, QJsonObject{{u"image/png"_qs, u"AA=="_qs}}}};
}

// The preview of a cell reads only what it shows of a big printout, and shows
// what cutting the whole joined text would.
TEST(OutputPreview, a_cell_preview_matches_the_cut_of_the_whole_text)
{
    const qsizetype limit = OutputPreview::ShownChars;
    QJsonArray manyLines;
    for (int i = 0; i < 20000; ++i)
        manyLines.append(u"row %1 and some words\n"_qs.arg(i));
    const QList<QList<QJsonObject>> cases{
        {},
        {stream(u"hello\n"_qs), result(u"42"_qs), picture(), error({u"Traceback"_qs, u"ValueError"_qs})},
        {stream(manyLines)},
        {stream(QString(3 * limit, u'x'))},
        {stream(QString(limit, u'a'))},
        {stream(QString(limit - 1, u'a')), result(u"b"_qs)},
        {stream(QString(limit - 1, u'a')), result(u"bc"_qs)},
        {stream(QString(limit / 2, u'a')), error(QStringList(40, QString(500, u'e')))},
        {picture(), stream(QString(limit + 1, u'z'))},
    };
    for (const QList<QJsonObject> &outputs : cases) {
        Notebook::Cell cell;
        cell.outputs = outputs;
        const OutputPreview whole = OutputPreview::of(cell.outputText());
        const OutputPreview bounded = OutputPreview::of(cell);
        EXPECT_EQ(bounded.shown(), whole.shown()) << outputs.size() << " outputs";
        EXPECT_EQ(bounded.isCut(), whole.isCut());
        EXPECT_EQ(bounded.isEmpty(), whole.isEmpty());
    }
}

} // namespace
