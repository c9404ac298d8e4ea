#pragma once

#include "bridges/TerminalCell.h"
#include "bridges/TerminalModeTracker.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>

#include <vterm.h>

#include <deque>
#include <vector>

// The screen of a terminal (libvterm): takes what the child prints, keeps
// the visible rows and a bounded scroll-back, and turns keystrokes and pastes
// into the bytes the child reads. Without widgets, so it runs headless.
//
// "Displayed" rows are what a view shows: the live screen, or, while the user
// has scrolled back by scrollOffset() lines, that many scroll-back lines on top.
class TerminalScreen : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxScrollBack = 3000;

    TerminalScreen(int rows, int columns, QObject *parent = nullptr);
    ~TerminalScreen() override;

    // Output of the child.
    void feed(const QByteArray &bytes);
    // How many bytes of output were fed so far.
    qint64 fedBytes() const { return m_fedBytes; }
    // A line of the program's own (an error), shown as if printed.
    void showLine(const QString &line);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    void resize(int rows, int columns);

    int scrollBackCount() const { return int(m_scrollBack.size()); }
    int scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(int lines);

    TerminalCell cell(int row, int column) const;
    // The displayed row's characters with trailing blanks removed.
    QString rowText(int row) const;
    // Every displayed row's text joined with line feeds.
    QString screenText() const;

    QPoint cursor() const { return m_cursor; }
    bool cursorVisible() const { return m_cursorVisible; }
    bool alternateScreen() const { return m_alternateScreen; }
    QString title() const { return m_title; }

    // A key press: `key` is a Qt::Key, `text` what the key types. False when
    // the key means nothing to a terminal.
    bool sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    // Text as one paste (bracketed when the program asked for it).
    void paste(const QString &text);

signals:
    // The displayed content, cursor or size changed.
    void changed();
    // Bytes for the child: keys, pastes and the terminal's own replies.
    void input(const QByteArray &bytes);
    void titleChanged();
    void bell();

private:
    struct Callbacks;

    TerminalCell convert(const VTermScreenCell &cell) const;
    VTermScreenCell rawCell(int row, int column) const;
    void flush();
    void write(const char *bytes, qsizetype length);
    void write(const QByteArray &bytes);
    // libvterm's own cursor, not yet flushed into m_cursor.
    QPoint cursorPosition() const;

    VTerm *m_vterm = nullptr;
    VTermScreen *m_screen = nullptr;
    TerminalModeTracker m_modes;
    int m_rows;
    int m_columns;
    std::deque<std::vector<VTermScreenCell>> m_scrollBack;
    int m_scrollOffset = 0;
    QPoint m_cursor;
    bool m_cursorVisible = true;
    bool m_alternateScreen = false;
    bool m_damaged = false;
    qint64 m_fedBytes = 0;
    QString m_title;
};
