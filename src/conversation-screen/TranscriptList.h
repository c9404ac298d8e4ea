#pragma once

#include "conversation-model/TerminalLine.h"
#include "mascots-screen/AgentAvatar.h"

#include <QHash>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>

class HTMLCard;
class ImageFileCache;
class QPropertyAnimation;
class QLabel;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TerminalViewModel;
class ThemeStore;
class TranscriptModel;

// The scrolling transcript: one row per line of the model, its form chosen by
// the line's kind (image, live card, prompt bubble, coloured text). Only the
// newest 400 lines get rows and only the newest 20 HTML lines become cards.
// It follows the newest line when the count changes, and keeps following it
// as rows settle until the user scrolls away; it offers jump buttons from 7
// lines on. Only the cards near the view hold a web view; the others keep
// their height and get their page again when they come near. It reads the
// model and writes nothing to it.
class TranscriptList : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TranscriptWindow = 400;
    static constexpr int LiveCardLimit = 20;
    static constexpr int JumpButtonsMinLines = 7;
    static constexpr double CardMaxHeight = 620;
    // Rows sit in blocks of this many, each with its own layout, so a row that
    // comes, goes or changes height lays out its block and moves the others.
    static constexpr int RowsPerBlock = 40;
    // A whole conversation coming in (a resumed or continued chat) of more
    // lines than this gets its rows a block a turn, the newest first: all of
    // them in one turn held the window for a few frames just after it showed.
    // A block's rows fill a tall view.
    static constexpr int RowsPerTurn = RowsPerBlock;
    // A text row shows this many characters at first; the rest waits for its
    // "Show all" button. A label lays its whole text out whenever it is shown,
    // and a reply of one 100 KB line held the window a tenth of a second; a
    // resumed chat of a few long replies shows them all in one turn, so each
    // first part is about 40 lines of the panel.
    static constexpr qsizetype LongRowShownChars = 6000;
    // A text row with a stretch longer than this that the line-break rules
    // do not break wraps it anywhere.
    static constexpr qsizetype LongRunChars = 40;
    // A prompt bubble of more than a line is this wide, or the row's width
    // less its insets when that is less.
    static constexpr int WideBubbleWidth = 560;
    static constexpr int PromptLeadingRoom = 40;
    // A card holds a web view while it is in view, or within this many
    // screens of it and among the nearest MaxCardPages; each page's engine
    // keeps a picture of the whole card, so memory follows what is near the
    // view, not the length of the conversation.
    static constexpr double NearScreens = 1.0;
    static constexpr int MaxCardPages = 4;

    enum class RowKind { image, card, prompt, text };

    struct CardHandlers
    {
        std::function<void(const QString &)> onCommand;
        std::function<void(const QString &)> onFill;
        std::function<void(const QString &)> onAction;
        // The reply row's Share with the card's plain text.
        std::function<void(const QString &)> onShare;
        // The shared speaker of Read aloud; none leaves Read aloud out.
        class Speaker *speaker = nullptr;
    };

    // The reply rows' mascots share `links` with the screen's other avatars;
    // picture rows take their pictures from `images`, which outlives the list.
    TranscriptList(TerminalViewModel &vm, CardHandlers handlers, MascotLinks links, ThemeStore &theme,
                   ImageFileCache &images, QWidget *parent = nullptr);

    static QSet<QUuid> liveCardIDs(const QList<TerminalLine> &lines);
    static RowKind kindOf(const TerminalLine &line, const QSet<QUuid> &liveCards);
    // "… N earlier line(s) not shown"
    static QString hiddenNoticeText(int hidden);
    // The prompt bubble's text: without a leading "$ ".
    static QString bubbleText(const QString &text);
    // The tail beside the user's photo: a triangle pointing left.
    static QPainterPath speechTail(const QRectF &rect);

    QScrollArea *scrollArea() const { return m_scroll; }
    QLabel *hiddenNotice() const { return m_notice; }
    QToolButton *jumpToStartButton() const { return m_jumpStart; }
    QToolButton *jumpToLatestButton() const { return m_jumpLatest; }
    bool jumpButtonsShown() const;
    // The row of a line, when it has one.
    QWidget *rowFor(const QUuid &id) const;
    std::optional<RowKind> rowKindFor(const QUuid &id) const;
    int rowCount() const { return m_rows.size(); }
    // The blocks holding the rows, oldest first.
    QList<QWidget *> rowBlocks() const { return m_blocks; }
    // The card of a card row.
    HTMLCard *cardFor(const QUuid &id) const;
    // How many cards hold a web view now.
    int cardPagesShown() const;
    // Whether the view keeps the newest line in view.
    bool followsLatest() const { return m_following; }

    void jumpToStart();
    void jumpToLatest();

signals:
    // The user tapped the transcript (the composer gives up its focus).
    void tapped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Row
    {
        RowKind kind;
        QWidget *widget;
        HTMLCard *card = nullptr;
    };

    // A block waiting for its rows, and the lines they are for.
    struct Unmade
    {
        QPointer<QWidget> block;
        QList<QUuid> ids;
    };

    // Every row again from the model (a conversation came in, the theme changed).
    // Rows that stay keep their block; with remakeText only cards stay.
    // `spread`: long text rows made now are shown one per later turn, each
    // laid out and painted on its own, and a conversation none of whose rows
    // stay gets its rows a block a turn in later turns, the newest first.
    void rebuild(bool remakeText = false, bool spread = false);
    bool keeps(QHash<QUuid, Row>::const_iterator existing, RowKind kind, bool remakeText) const;
    bool keepsAnyRow(const QList<TerminalLine> &lines, qsizetype hidden, const QSet<QUuid> &liveCards,
                     bool remakeText) const;
    void rebuildSpread(const QList<TerminalLine> &lines, qsizetype hidden);
    void showLongRowLater(const Row &row, const TerminalLine &line);
    void fillBlock(QWidget *block, const QList<QUuid> &ids, const QList<TerminalLine> &lines, qsizetype hidden,
                   const QSet<QUuid> &liveCards);
    void queueUnmadeRows();
    void makeUnmadeRows();
    // Rows for lines appended at the end: only the new rows are made, the
    // oldest leave the window and a card that is no longer among the newest
    // becomes text; nothing else is touched.
    void appendRows(int first, int last);
    void replaceRow(const TerminalLine &line, RowKind kind);
    void updateChrome(qsizetype count, qsizetype hidden);
    // A new block at `at` among the blocks, else after them.
    QWidget *addBlock(std::optional<int> at = std::nullopt);
    void removeRowWidget(QWidget *row);
    void letGo(const Row &row);
    static QVBoxLayout *blockLayout(QWidget *block);
    Row makeRow(const TerminalLine &line, RowKind kind, QWidget *block, bool withPage);
    QWidget *makeTextRow(const TerminalLine &line, QWidget *block);
    QWidget *makeLongTextRow(QWidget *text, qsizetype rest, const QString &whole,
                             const std::function<void(const QString &)> &showWhole, QWidget *block);
    QWidget *makePromptRow(const TerminalLine &line, QWidget *block);
    QWidget *makeImageRow(const TerminalLine &line, QWidget *block);
    QWidget *makeCardRow(const TerminalLine &line, QWidget *block, bool withPage, HTMLCard **card);
    void restyle();
    void placeJumpButtons();
    // Moves to the newest line and keeps following it.
    void followLatest(int durationMs);
    void scrollTo(int value, int durationMs);
    void onRangeChanged(int max);
    void onValueChanged(int value);
    // Pages for the cards near the view, none for the others (in a turn of
    // its own, once the rows have been laid out).
    void requestCardSync();
    void syncCardPages();
    // The row at the top of the view and how far into it the view starts:
    // rows above that change height (a card measured, a page made again at
    // another width) move the view with them, not what the user reads.
    void noteAnchor();
    void keepAnchor();

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    TranscriptModel &m_transcript;
    CardHandlers m_handlers;
    MascotLinks m_mascot;
    ImageFileCache &m_images;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_rowsLayout;
    QLabel *m_notice;
    class CardDrawWatch *m_drawWatch;
    QWidget *m_jumpColumn;
    QToolButton *m_jumpStart;
    QToolButton *m_jumpLatest;
    QHash<QUuid, Row> m_rows;
    QList<Unmade> m_unmade; // the newest first
    bool m_unmadeQueued = false;
    QList<QWidget *> m_blocks; // between the notice and the stretch, oldest first
    qsizetype m_lastCount = 0;
    bool m_following = false;
    // While the view moves itself, its moves are not the user's.
    bool m_movingItself = false;
    QPropertyAnimation *m_scrollAnimation = nullptr;
    QTimer *m_cardSync;
    class SelectableOnDemand *m_selectable;
    QPointer<QWidget> m_anchorRow;
    int m_anchorOffset = 0;
};
