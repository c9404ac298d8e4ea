#pragma once

#include <QFont>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QStaticText>
#include <QWidget>

#include <array>

class TerminalSession;

// Paints a terminal session's screen (256 and true colours, bold, italic,
// underline, strike-out, inverse, wide characters, the cursor) and passes keys, wheel
// scrolling, selection, copy and paste to it. While it has focus, the
// window's shortcuts leave the shell's keys alone; copy and paste are
// Ctrl+Shift+C and Ctrl+Shift+V.
class TerminalWidget : public QWidget
{
    Q_OBJECT

public:
    static QColor backgroundColor();
    static QColor foregroundColor();

    explicit TerminalWidget(TerminalSession &session, QWidget *parent = nullptr);

    QSize cellSize() const { return m_cell; }
    // The selected text, rows joined with line feeds; empty when none.
    QString selectedText() const;
    void copySelection() const;
    void pasteClipboard();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // A cell in lines counted from the top of the scroll-back, so that a
    // selection stays on its text while the view scrolls.
    QPoint lineCellAt(const QPoint &position) const;
    int firstDisplayedLine() const;
    bool isSelected(int line, int column) const;
    class LineRun;
    // The cell's background and glyph; its underline and strike-out join
    // the row's runs.
    void paintCell(QPainter &painter, int row, int column, LineRun &underline, LineRun &strike);
    // The row's cells, then its underlines and strike-outs, each run of one
    // colour as one line.
    void paintRow(QPainter &painter, int row);
    // Laid out once and drawn many times: a flood repaints the same few
    // characters in every frame.
    const QStaticText &glyphs(const QString &text, int style);

    TerminalSession &m_session;
    QPointer<TerminalSession> m_guard;
    // The font for each mix of bold and italic; underline and strike-out
    // are drawn as lines of the cell.
    std::array<QFont, 4> m_fonts;
    QHash<std::pair<QString, int>, QStaticText> m_glyphs;
    int m_painterStyle = 0;
    QSize m_cell;
    int m_ascent = 0;
    int m_lineWidth = 1;
    int m_underlineTop = 0;
    int m_strikeTop = 0;
    QPoint m_selectionAnchor{-1, -1};
    QPoint m_selectionEnd{-1, -1};
    bool m_selecting = false;
};
