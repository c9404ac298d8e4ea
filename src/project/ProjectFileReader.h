#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QString>

#include <functional>

// The one way to read a file that the program opens from a project on its
// own or on a click: specs, notebooks, markdown, pictures, saved
// conversations, the editor. A cloned project can plant anything under a name
// the program reads, so a read
//  - takes regular files only: a FIFO, a device or a folder is refused at
//    once, never waited on (opened without blocking, checked after opening);
//  - follows a symbolic link only while it stays inside the confining folder
//    (the project), unless the user chose the file;
//  - reads at most the cap of its kind (plus one byte to tell "too large"),
//    and says "too large to open here" apart from "unreadable";
//  - can run on a worker (readLater) where a file can be large.
class ProjectFileReader
{
public:
    // What the bytes are for: each kind has its own cap.
    enum class Kind { EditorText, Spec, Notebook, Markdown, Picture, Conversation, SmallText };
    static qint64 capFor(Kind kind);

    enum class Outcome {
        Read,
        Missing,
        NotAFile, // a folder, FIFO, socket or device
        OutsideProject, // a link that leads out of the confining folder
        TooLarge,
        Unreadable,
        NotText, // readText only: the bytes are no valid UTF-8
    };

    struct Result
    {
        Outcome outcome = Outcome::Missing;
        QByteArray bytes; // only when read
        qint64 size = -1; // the size on disk when known
        qint64 cap = 0;
        QString systemError; // for Unreadable

        bool ok() const { return outcome == Outcome::Read; }
        // The sentence the user sees for a read that failed.
        QString message() const;
    };

    struct TextResult
    {
        Outcome outcome = Outcome::Missing;
        QString text;
        qint64 size = -1;
        qint64 cap = 0;
        QString systemError;

        bool ok() const { return outcome == Outcome::Read; }
        QString message() const;
    };

    // Links must resolve inside `confiningFolder` (normally the project root).
    ProjectFileReader(Kind kind, QString confiningFolder);
    // Confined to the current project root, read under its lock now.
    static ProjectFileReader inCurrentProject(Kind kind);
    // A file the user picked: links are followed wherever they lead.
    static ProjectFileReader userChosen(Kind kind);
    // For a file opened by its path (a click in the browser, a tab): one that
    // lies in the current project by its path is confined to it; one from
    // elsewhere was picked by the user.
    static ProjectFileReader forOpening(Kind kind, const QString &path);

    ProjectFileReader withCap(qint64 cap) const;
    qint64 cap() const { return m_cap; }
    QString confiningFolder() const { return m_folder; }

    Result read(const QString &path) const;
    // Takes one piece of the file; false stops the read there.
    using PieceSink = std::function<bool(QByteArrayView piece)>;
    // The same checks and cap as read, for a file too large to hold twice:
    // the bytes go to `sink` piece by piece as they are read and none are
    // kept (the result's bytes stay empty). A file that turns out larger
    // than the cap is TooLarge after its first `cap` bytes went to the sink;
    // one the sink stopped counts as Read.
    Result readPieces(const QString &path, const PieceSink &sink) const;
    // Strict UTF-8; an initial byte order mark is kept as U+FEFF when asked
    // (so that a file written back keeps it), else dropped.
    TextResult readText(const QString &path, bool keepByteOrderMark = false) const;

    // The same on the thread pool, for files that can be large.
    QFuture<Result> readLater(const QString &path) const;
    QFuture<TextResult> readTextLater(const QString &path, bool keepByteOrderMark = false) const;

    // Whether `path`, with its links resolved, lies below `folder` (also
    // resolved); false when it does not exist.
    static bool resolvesInside(const QString &path, const QString &folder);

    // Whether `path` lies below `folder` by its text (no link resolved), taking
    // `folder` as given or with its own links resolved.
    static bool liesBelowByName(const QString &path, const QString &folder);
    // True when `path` lies in `folder` by its name but a link on the way (or
    // the file itself, also a dangling one) leads out of it: a write there
    // would land outside.
    static bool linkLeadsOutside(const QString &path, const QString &folder);

    static QString tooLargeMessage(qint64 size, qint64 cap);
    // Opens `path` below `folder` one component at a time without following
    // any link; -1 with errno set otherwise (EXDEV when it is not below).
    static int openBeneath(const QString &folder, const QString &path);

private:
    ProjectFileReader(qint64 cap, QString confiningFolder);

    qint64 m_cap;
    QString m_folder; // empty: not confined
};
