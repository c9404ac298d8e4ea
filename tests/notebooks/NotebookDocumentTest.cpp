#include "notebooks/Notebook.h"
#include "project/ProjectStore.h"
#include "support/HostileProject.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "workspace/NewFileContent.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

QJsonObject parsed(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

Notebook readBytes(const QByteArray &bytes)
{
    Notebook::ReadResult result = Notebook::parse(bytes);
    EXPECT_TRUE(result.notebook) << result.error.toStdString();
    return result.notebook.value_or(Notebook());
}

// Runs Debian's python3 (it has nbformat) on a program; its output.
QString debianPython(const QString &program, const QStringList &arguments, int *status = nullptr)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), program} + arguments);
    python.waitForFinished(60000);
    if (status)
        *status = python.exitCode();
    return QString::fromUtf8(python.readAll());
}

// A notebook with keys no editor knows, at every level.
const QByteArray kForeign = R"({
 "cells": [
  {"cell_type": "code", "id": "a1b2", "metadata": {"tags": ["x"], "collapsed": false},
   "source": ["a = 1\n", "a"], "execution_count": 7,
   "outputs": [{"output_type": "execute_result", "execution_count": 7, "data": {"text/plain": ["1"]},
                "metadata": {"custom": 1.5}}]},
  {"cell_type": "markdown", "id": "c3", "source": "# T\nbody", "attachments": {"p.png": {"image/png": "AA=="}},
   "outputs": [{"output_type": "stream", "name": "stdout", "text": "gone"}], "execution_count": 2},
  {"cell_type": "weird", "source": "x"},
  {"source": ["y"], "metadata": {}, "execution_count": null}
 ],
 "metadata": {"kernelspec": {"name": "python3"}, "vendor": {"big": 12345678901234567, "url": "http://a/b"}},
 "nbformat": 4, "nbformat_minor": 4, "extra_top": [1, 2.5, true, null]
})";

TEST(NotebookDocumentTest, a_round_trip_keeps_every_unknown_key_and_applies_only_the_documented_changes)
{
    const Notebook notebook = readBytes(kForeign);
    ASSERT_EQ(notebook.cells.size(), 4);
    EXPECT_EQ(notebook.cells[0].source, u"a = 1\na"_qs);
    EXPECT_EQ(notebook.cells[0].executionCount, 7);
    EXPECT_EQ(notebook.cells[1].kind, Notebook::Cell::Kind::markdown);
    EXPECT_EQ(notebook.cells[2].kind, Notebook::Cell::Kind::code);
    EXPECT_EQ(notebook.cells[3].executionCount, std::nullopt);

    const QJsonObject written = parsed(notebook.serialized());
    QJsonObject expected = parsed(kForeign);
    QJsonArray cells = expected.value(u"cells").toArray();
    // The documented differences: line-array sources, markdown without outputs,
    // the kind written out, null counts and empty metadata for code cells.
    QJsonObject md = cells[1].toObject();
    md[u"source"_qs] = QJsonArray{u"# T\n"_qs, u"body"_qs};
    md.remove(u"outputs"_qs);
    md.remove(u"execution_count"_qs);
    md[u"metadata"_qs] = QJsonObject();
    cells[1] = md;
    QJsonObject weird = cells[2].toObject();
    weird[u"cell_type"_qs] = u"code"_qs;
    weird[u"source"_qs] = QJsonArray{u"x"_qs};
    weird[u"metadata"_qs] = QJsonObject();
    weird[u"outputs"_qs] = QJsonArray();
    weird[u"execution_count"_qs] = QJsonValue::Null;
    cells[2] = weird;
    QJsonObject missingKind = cells[3].toObject();
    missingKind[u"cell_type"_qs] = u"code"_qs;
    missingKind[u"outputs"_qs] = QJsonArray();
    cells[3] = missingKind;
    expected[u"cells"_qs] = cells;
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.value(u"nbformat_minor").toInteger(), 4) << "a minor version that is there stays";
    EXPECT_TRUE(notebook.serialized().contains("12345678901234567")) << "big integers keep every digit";
    EXPECT_TRUE(notebook.serialized().contains("\"custom\" : 1.5"));
}

TEST(NotebookDocumentTest, writes_the_fixed_layout)
{
    Notebook notebook;
    notebook.envelope = QJsonObject{{u"metadata"_qs, QJsonObject{{u"z"_qs, u"a/b"_qs}, {u"a"_qs, QJsonArray{}}}}};
    Notebook::Cell cell;
    cell.source = u"print(\"hi\")\n"_qs;
    cell.executionCount = 3;
    notebook.cells.append(cell);

    EXPECT_EQ(QString::fromUtf8(notebook.serialized()), uR"({
  "cells" : [
    {
      "cell_type" : "code",
      "execution_count" : 3,
      "metadata" : {},
      "outputs" : [],
      "source" : [
        "print(\"hi\")\n"
      ]
    }
  ],
  "metadata" : {
    "a" : [],
    "z" : "a\/b"
  },
  "nbformat" : 4,
  "nbformat_minor" : 5
})"_qs);
}

TEST(NotebookDocumentTest, reading_tells_what_it_could_not_use)
{
    struct Case
    {
        QByteArray bytes;
        bool readable;
        int cells;
        bool cellsUnreadable;
    };
    const Case cases[] = {
        {R"({"metadata": {}})", true, 0, false},
        {R"({"cells": [{"source": "a"}, 3]})", true, 0, true},
        {R"({"cells": {"a": 1}})", true, 0, true},
        {R"({"cells": []})", true, 0, false},
        {R"([1, 2])", false, 0, false},
        {R"({"cells": [)", false, 0, false},
    };
    for (const Case &c : cases) {
        const Notebook::ReadResult result = Notebook::parse(c.bytes);
        EXPECT_EQ(result.notebook.has_value(), c.readable) << c.bytes.constData();
        EXPECT_EQ(result.cellsUnreadable, c.cellsUnreadable) << c.bytes.constData();
        if (result.notebook) {
            EXPECT_EQ(result.notebook->cells.size(), c.cells);
        }
    }
    EXPECT_EQ(Notebook::parse("[1]").error, u"This file is not a notebook the app can read."_qs);
    const Notebook kept = *Notebook::parse(R"({"cells": {"a": 1}, "other": 2})").notebook;
    EXPECT_EQ(kept.envelope.value(u"other").toInt(), 2);
}

TEST(NotebookDocumentTest, a_new_notebook_and_missing_top_level_keys_get_the_defaults)
{
    const QJsonObject empty = parsed(Notebook::empty().serialized());
    EXPECT_EQ(empty.value(u"nbformat").toInt(), 4);
    EXPECT_EQ(empty.value(u"nbformat_minor").toInt(), 5);
    EXPECT_EQ(empty.value(u"metadata").toObject(), Notebook::defaultMetadata());
    ASSERT_EQ(empty.value(u"cells").toArray().size(), 1);
    EXPECT_FALSE(empty.value(u"cells").toArray()[0].toObject().contains(u"id")) << "editor cells carry no file id";

    const QJsonObject nulls = parsed(readBytes(R"({"metadata": null, "cells": []})").serialized());
    EXPECT_TRUE(nulls.value(u"metadata").isNull()) << "a present key keeps its value, null included";
}

TEST(NotebookDocumentTest, splits_lines_keeping_their_line_feeds)
{
    const std::pair<QString, QStringList> cases[] = {
        {u""_qs, {}},
        {u"a"_qs, {u"a"_qs}},
        {u"a\n"_qs, {u"a\n"_qs}},
        {u"\n\n"_qs, {u"\n"_qs, u"\n"_qs}},
        {u"a\r\nb"_qs, {u"a\r\n"_qs, u"b"_qs}},
    };
    for (const auto &[text, lines] : cases) {
        EXPECT_EQ(splitLinesKeepingNewlines(text), lines) << text.toStdString();
        EXPECT_EQ(lines.join(QString()), text);
    }
}

TEST(NotebookDocumentTest, output_display_text_and_the_error_flag)
{
    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        {R"({"text": ["x\n", "y"]})", u"x\ny"_qs},
        {R"({"text": "s"})", u"s"_qs},
        {R"({"data": {"text/plain": "42"}})", u"42"_qs},
        {R"({"data": {"text/plain": ["4", "2"]}})", u"42"_qs},
        {R"({"data": {"image/png": "AA=="}, "traceback": ["l1", "l2"]})", u"l1\nl2"_qs},
        {R"({"output_type": "display_data", "data": {"image/png": "AA=="}})", std::nullopt},
    };
    Notebook::Cell cell;
    for (const auto &[json, text] : cases) {
        EXPECT_EQ(outputDisplayText(parsed(json)), text) << json.constData();
        cell.outputs.append(parsed(json));
    }
    EXPECT_EQ(cell.outputText(), u"x\ny\ns\n42\n42\nl1\nl2"_qs) << "outputs without text add no empty line";
    EXPECT_FALSE(cell.hasError());
    cell.outputs.append(parsed(R"({"output_type": "Error"})"));
    EXPECT_FALSE(cell.hasError()) << "the type is matched exactly";
    cell.outputs.append(parsed(R"({"output_type": "error", "ename": "E"})"));
    EXPECT_TRUE(cell.hasError());
}

TEST(NotebookDocumentTest, writes_atomically_and_reports_a_write_that_failed)
{
    TempProject folder;
    const QString path = folder.filePath(u"n.ipynb"_qs);
    EXPECT_EQ(Notebook::empty().write(path), std::nullopt);
    const Notebook::ReadResult back = Notebook::read(path);
    ASSERT_TRUE(back.notebook);
    EXPECT_EQ(back.notebook->serialized(), folder.read(u"n.ipynb"_qs));
    EXPECT_FALSE(Notebook::read(folder.filePath(u"missing.ipynb"_qs)).error.isEmpty());
    const Notebook::WriteError failed = Notebook::empty().write(folder.filePath(u"no/such/folder/n.ipynb"_qs));
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->isEmpty());
}

TEST(NotebookDocumentTest, agrees_with_nbformat_both_ways)
{
    TempProject folder;
    // nbformat writes a notebook with outputs of every kind; it round-trips.
    const QString made = folder.filePath(u"made.ipynb"_qs);
    int status = 0;
    const QString log = debianPython(uR"py(import sys, nbformat
from nbformat.v4 import new_notebook, new_code_cell, new_markdown_cell, new_raw_cell, new_output
nb = new_notebook(metadata={"kernelspec": {"name": "python3", "display_name": "Python 3", "language": "python"}})
nb.cells = [new_code_cell("x = 1/2\nprint(x)", execution_count=1, outputs=[
                new_output("stream", name="stdout", text="0.5\n"),
                new_output("execute_result", data={"text/plain": "0.5", "image/png": "iVBORw0KGgo="}, execution_count=1),
                new_output("error", ename="E", evalue="v", traceback=["t1", "t2"])]),
            new_markdown_cell("# Héllo </b>"), new_raw_cell("raw")]
nbformat.write(nb, sys.argv[1])
)py"_qs,
                                     {made}, &status);
    ASSERT_EQ(status, 0) << log.toStdString();
    const Notebook::ReadResult theirs = Notebook::read(made);
    ASSERT_TRUE(theirs.notebook);
    ASSERT_EQ(theirs.notebook->cells.size(), 3);
    EXPECT_TRUE(theirs.notebook->cells[0].hasError());
    const QString ours = folder.filePath(u"ours.ipynb"_qs);
    ASSERT_EQ(theirs.notebook->write(ours), std::nullopt);
    EXPECT_EQ(parsed(folder.read(u"ours.ipynb"_qs)), parsed(folder.read(u"made.ipynb"_qs)));

    // What we write validates, from a new notebook too.
    ASSERT_EQ(Notebook::empty().write(folder.filePath(u"new.ipynb"_qs)), std::nullopt);
    for (const QString &name : {u"ours.ipynb"_qs, u"new.ipynb"_qs}) {
        const QString check = debianPython(
            u"import sys, nbformat\nnb = nbformat.read(sys.argv[1], as_version=4)\nnbformat.validate(nb)\nprint('valid')"_qs,
            {folder.filePath(name)}, &status);
        EXPECT_EQ(status, 0) << name.toStdString() << check.toStdString();
        EXPECT_TRUE(check.contains(u"valid"_qs));
    }
}

TEST(NotebookDocumentTest, a_notebook_made_by_name_is_what_the_writer_writes_for_no_cells_and_validates)
{
    // The file browser cannot see the notebook writer; this holds the two together.
    EXPECT_EQ(NewFileContent::emptyNotebook(), Notebook().serialized());
    EXPECT_EQ(NewFileContent::forName(u"a.IpYnB"_qs), Notebook().serialized());
    EXPECT_EQ(NewFileContent::forName(u"a.ipynb.txt"_qs), QByteArray());

    TempProject folder;
    folder.write(u"new.ipynb"_qs, NewFileContent::forName(u"new.ipynb"_qs));
    int status = 0;
    const QString check = debianPython(
        u"import sys, nbformat\nnb = nbformat.read(sys.argv[1], as_version=4)\nnbformat.validate(nb)\nprint(len(nb.cells))"_qs,
        {folder.filePath(u"new.ipynb"_qs)}, &status);
    EXPECT_EQ(status, 0) << check.toStdString();
    EXPECT_EQ(check.trimmed(), u"0"_qs);
}

TEST(NotebookDocument, a_planted_fifo_device_outside_link_folder_or_huge_file_is_no_notebook_at_once)
{
    TempProject project;
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath(u"secret.ipynb"_qs));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(Notebook::empty().serialized());
    outside.close();
    vantle::test::TestProjectStore projectStore;
    projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    HostileProject hostile(project.path());
    const QStringList planted = hostile.plantUnopenable(u"ipynb"_qs, outside.fileName());
    ASSERT_EQ(planted.size(), 5);

    for (const QString &name : planted) {
        Notebook::ReadResult read{Notebook::empty(), QString(), false};
        EXPECT_TRUE(hostile.returnsWithin(20000, [&] { read = Notebook::read(project.filePath(name)); }))
            << name.toStdString();
        EXPECT_FALSE(read.notebook) << name.toStdString();
        EXPECT_FALSE(read.error.isEmpty()) << name.toStdString();
    }
    EXPECT_TRUE(Notebook::read(project.filePath(u"huge.ipynb"_qs)).error.contains(u"too large to open here"_qs));
    EXPECT_TRUE(Notebook::read(outside.fileName()).notebook) << "the file itself, opened by its own path";
    resetProjectRootForTesting();
}

} // namespace
} // namespace vantle::test
