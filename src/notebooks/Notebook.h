#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

struct NotebookReadResult;

// A Jupyter notebook (nbformat 4) in memory. Only the keys the editor needs
// are interpreted; every other key of the file, of each cell and of each
// output is carried through a save unchanged.
class Notebook
{
public:
    struct Cell
    {
        enum class Kind { code, markdown, raw };

        // Identifies the cell inside the running editor only; never written.
        QUuid id = QUuid::createUuid();
        Kind kind = Kind::code;
        QString source;
        // The nbformat output objects, as read or as produced by a run.
        QList<QJsonObject> outputs;
        std::optional<qint64> executionCount;
        // Every other key of the file's cell object ("metadata", "id", …).
        QJsonObject extras;

        Cell() = default;
        explicit Cell(const QJsonObject &json);
        QJsonObject json() const;
        // All outputs as display text, one line feed between them.
        QString outputText() const;
        // The same text kept only up to `keep` characters; `size` gets the
        // length of the whole. A printout of megabytes is not joined to be cut.
        QString outputText(qsizetype keep, qsizetype &size) const;
        bool hasError() const;

        static QString kindName(Kind kind);
    };

    // What reading a file gave (defined below the class).
    using ReadResult = NotebookReadResult;
    // What writing a file gave: empty on success, else the text to show.
    using WriteError = std::optional<QString>;

    static constexpr auto NotANotebook = "This file is not a notebook the app can read.";

    QList<Cell> cells;
    // Every top-level key of the file except "cells".
    QJsonObject envelope;

    static ReadResult read(const QString &path);
    // Reads notebook bytes already in memory (the same rules as read()).
    static ReadResult parse(const QByteArray &bytes);
    WriteError write(const QString &path) const;
    // The bytes write() puts in the file.
    QByteArray serialized() const;
    static Notebook empty();
    static QJsonObject defaultMetadata();
};

// What reading a file gave: the notebook, or the text to show.
struct NotebookReadResult
{
    std::optional<Notebook> notebook;
    QString error;
    // "cells" is there but is not a list of objects: the notebook reads as
    // empty, and writing it back would lose those cells.
    bool cellsUnreadable = false;
};

// Display text of one output; none when it has nothing to show.
std::optional<QString> outputDisplayText(const QJsonObject &output);
// The same, kept only up to `keep` characters; `size` gets the length of the whole.
std::optional<QString> outputDisplayText(const QJsonObject &output, qsizetype keep, qsizetype &size);
// The nbformat multiline form of a text: lines keeping their line feeds.
QStringList splitLinesKeepingNewlines(const QString &text);
