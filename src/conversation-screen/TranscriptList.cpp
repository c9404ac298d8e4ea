#include "conversation-screen/TranscriptList.h"

#include "chrome/CssRgba.h"
#include "conversation-screen/CardDrawWatch.h"
#include "conversation-screen/CardTooLargeBar.h"
#include "conversation-screen/ReplyActionRow.h"
#include "conversation-screen/SelectableOnDemand.h"

#include "chrome/SymbolIcons.h"
#include "conversation-model/TerminalViewModel.h"
#include "core/LaterPass.h"
#include "images/ImageFileCache.h"
#include "project/ProjectListing.h"
#include "project/ProjectRoot.h"
#include "render/AnywhereWrappingText.h"
#include "render/HTMLCard.h"
#include "render/HeightCachingLabel.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

QColor colorOf(const QString &hex, double opacity = 1.0)
{
    QColor color = Color::fromHex(hex);
    color.setAlphaF(opacity);
    return color;
}

// Where a long row's first part ends: at a line break or a space near the
// limit when there is one, never inside a surrogate pair.
qsizetype longRowCut(const QString &text)
{
    const qsizetype limit = TranscriptList::LongRowShownChars;
    for (qsizetype i = limit; i > limit - 400; --i) {
        if (text.at(i) == u'\n' || text.at(i) == u' ')
            return i;
    }
    return text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
}

QColor lineColor(TerminalLine::Style style, const Palette &palette)
{
    switch (style) {
    case TerminalLine::Style::info:
        return Color::fromHex(palette.info);
    case TerminalLine::Style::error:
        return Color::fromHex(palette.error);
    default:
        return Color::fromHex(palette.plain);
    }
}

// A picture scaled to the row's width, at most 360 high.
class ImageView : public QWidget
{
public:
    ImageView(QPixmap pixmap, const ThemeStore &theme, QWidget *parent)
        : QWidget(parent)
        , m_pixmap(std::move(pixmap))
        , m_theme(theme)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(heightFor(400));
    }
    int heightFor(int width) const
    {
        if (m_pixmap.isNull() || m_pixmap.width() == 0)
            return 0;
        return std::min(360, int(std::ceil(double(m_pixmap.height()) * double(width) / m_pixmap.width())));
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int wanted = heightFor(width());
        if (wanted != height())
            setFixedHeight(wanted);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        QSizeF size = m_pixmap.size();
        size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
        const QRectF target(0, 0, size.width(), size.height());
        QPainterPath clip;
        clip.addRoundedRect(target, 12, 12);
        painter.setClipPath(clip);
        painter.drawPixmap(target, m_pixmap, m_pixmap.rect());
        painter.setClipping(false);
        painter.setPen(QPen(colorOf(m_theme.palette().accent, 0.25), 1));
        painter.drawPath(clip);
    }

private:
    QPixmap m_pixmap;
    const ThemeStore &m_theme;
};
} // namespace

TranscriptList::TranscriptList(TerminalViewModel &vm, CardHandlers handlers, MascotLinks links, ThemeStore &theme,
                               ImageFileCache &images, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_vm(vm)
    , m_transcript(vm.transcript())
    , m_handlers(std::move(handlers))
    , m_mascot(links)
    , m_images(images)
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_content))
    , m_notice(new QLabel(m_content))
    , m_drawWatch(new CardDrawWatch(
          [this] {
              return ConversationDrawMark::Mark{currentProjectRootPath(), m_transcript.conversationID()};
          },
          this))
    , m_cardSync(new QTimer(this))
    , m_selectable(new SelectableOnDemand(this))
{
    setObjectName(QStringLiteral("transcript"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_scroll->setObjectName(QStringLiteral("transcriptScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(QStringLiteral("transcriptContent"));
    m_scroll->setWidget(m_content);
    // The content is as wide as the view whatever a row asks for: a row
    // that asked for more pushed every row past the right edge.
    m_content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_rowsLayout->setContentsMargins(0, 8, 0, 8);
    m_rowsLayout->setSpacing(2);
    m_notice->setObjectName(QStringLiteral("hiddenLinesNotice"));
    m_notice->setContentsMargins(8, 4, 8, 4);
    m_notice->hide();
    m_rowsLayout->addWidget(m_notice);
    m_rowsLayout->addStretch(1);
    m_scroll->viewport()->installEventFilter(this);

    m_jumpColumn = new QWidget(this);
    auto *jumpLayout = new QVBoxLayout(m_jumpColumn);
    jumpLayout->setContentsMargins(0, 0, 0, 0);
    jumpLayout->setSpacing(8);
    const auto makeJump = [this, jumpLayout](const QString &name, const QString &label) {
        auto *button = new QToolButton(m_jumpColumn);
        button->setObjectName(name);
        button->setAccessibleName(label);
        button->setToolTip(label);
        button->setFixedSize(34, 34);
        button->setIconSize(QSize(14, 14));
        button->setCursor(Qt::PointingHandCursor);
        jumpLayout->addWidget(button);
        return button;
    };
    m_jumpStart = makeJump(QStringLiteral("jumpToStart"), tr("Jump to start"));
    m_jumpLatest = makeJump(QStringLiteral("jumpToLatest"), tr("Jump to latest"));
    connect(m_jumpStart, &QToolButton::clicked, this, &TranscriptList::jumpToStart);
    connect(m_jumpLatest, &QToolButton::clicked, this, &TranscriptList::jumpToLatest);

    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int max) { onRangeChanged(max); });
    connect(bar, &QScrollBar::valueChanged, this, &TranscriptList::onValueChanged);
    // The user's own scrolling (wheel, keys, the bar) ends a move of the view's own.
    connect(bar, &QScrollBar::actionTriggered, this, [this] {
        if (m_scrollAnimation)
            m_scrollAnimation->stop();
        m_movingItself = false;
    });
    m_cardSync->setSingleShot(true);
    m_cardSync->setInterval(0);
    connect(m_cardSync, &QTimer::timeout, this, &TranscriptList::syncCardPages);
    TranscriptModel &transcript = m_vm.transcript();
    connect(&transcript, &TranscriptModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { appendRows(first, last); });
    // A whole conversation coming in (a resumed or continued chat) can bring
    // several long replies: laid out and painted together they held the
    // window for a turn of a few frames.
    connect(&transcript, &TranscriptModel::modelReset, this, [this] { rebuild(false, true); });
    connect(&m_theme, &ThemeStore::appearanceChanged, this, [this] {
        restyle();
        // Text rows take their colours and font when made: make them again.
        rebuild(true);
    });
    restyle();
    m_lastCount = m_transcript.lines().size();
    rebuild();
}

QSet<QUuid> TranscriptList::liveCardIDs(const QList<TerminalLine> &lines)
{
    QSet<QUuid> ids;
    for (qsizetype i = lines.size() - 1; i >= 0 && ids.size() < LiveCardLimit; --i) {
        if (lines[i].html)
            ids.insert(lines[i].id);
    }
    return ids;
}

TranscriptList::RowKind TranscriptList::kindOf(const TerminalLine &line, const QSet<QUuid> &liveCards)
{
    if (line.imageURL)
        return RowKind::image;
    if (line.html && liveCards.contains(line.id))
        return RowKind::card;
    if (line.style == TerminalLine::Style::prompt)
        return RowKind::prompt;
    return RowKind::text;
}

QString TranscriptList::hiddenNoticeText(int hidden)
{
    return QStringLiteral("… %1 earlier line%2 not shown")
        .arg(hidden)
        .arg(hidden == 1 ? QString() : QStringLiteral("s"));
}

QString TranscriptList::bubbleText(const QString &text)
{
    return text.startsWith(QLatin1String("$ ")) ? text.mid(2) : text;
}

QPainterPath TranscriptList::speechTail(const QRectF &rect)
{
    QPainterPath path;
    path.moveTo(rect.right(), rect.top());
    path.lineTo(rect.left(), rect.top() + 0.45 * rect.height());
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

bool TranscriptList::jumpButtonsShown() const
{
    return !m_jumpColumn->isHidden();
}

QWidget *TranscriptList::rowFor(const QUuid &id) const
{
    const auto found = m_rows.constFind(id);
    return found == m_rows.constEnd() ? nullptr : found->widget;
}

std::optional<TranscriptList::RowKind> TranscriptList::rowKindFor(const QUuid &id) const
{
    const auto found = m_rows.constFind(id);
    if (found == m_rows.constEnd())
        return std::nullopt;
    return found->kind;
}

void TranscriptList::rebuild(bool remakeText, bool spread)
{
    const QList<TerminalLine> &lines = m_transcript.lines();
    const QSet<QUuid> liveCards = liveCardIDs(lines);
    const qsizetype count = lines.size();
    const qsizetype hidden = count > TranscriptWindow ? count - TranscriptWindow : 0;
    if (spread && count - hidden > RowsPerTurn && !keepsAnyRow(lines, hidden, liveCards, remakeText)) {
        rebuildSpread(lines, hidden);
        return;
    }
    // Blocks still waiting for their rows take rows as any other.
    m_unmade.clear();
    for (QWidget *block : std::as_const(m_blocks))
        block->show();

    // Each line's row goes to the block its old row is in when that block is
    // not behind the rows placed so far, else to the current block while it
    // has room, else to the next. A card is never moved to another parent
    // unless the order demands it, since that can reload its page.
    QHash<QUuid, Row> kept;
    QList<QList<QWidget *>> placed(m_blocks.size());
    int block = 0;
    for (qsizetype i = hidden; i < count; ++i) {
        const TerminalLine &line = lines[i];
        const RowKind kind = kindOf(line, liveCards);
        const auto existing = m_rows.find(line.id);
        const int home = existing == m_rows.end() ? -1 : int(m_blocks.indexOf(existing->widget->parentWidget()));
        if (home >= block)
            block = home;
        else
            while (block < placed.size() && placed[block].size() >= RowsPerBlock)
                ++block;
        if (block >= placed.size()) {
            addBlock();
            placed.append(QList<QWidget *>());
        }
        QWidget *target = m_blocks[block];
        Row row;
        if (keeps(existing, kind, remakeText)) {
            row = *existing;
            m_rows.erase(existing);
        } else {
            row = makeRow(line, kind, target, false);
            if (spread)
                showLongRowLater(row, line);
        }
        kept.insert(line.id, row);
        placed[block].append(row.widget);
    }
    for (const Row &gone : std::as_const(m_rows)) {
        // Blocks left empty go below, once every row has its place.
        if (m_blocks.contains(gone.widget->parentWidget()))
            blockLayout(gone.widget->parentWidget())->removeWidget(gone.widget);
        letGo(gone);
    }
    m_rows = kept;

    // Lay each block's rows out again in model order; blocks left empty go.
    for (int b = int(placed.size()) - 1; b >= 0; --b) {
        QWidget *blockWidget = m_blocks[b];
        QVBoxLayout *layout = blockLayout(blockWidget);
        for (QWidget *row : std::as_const(placed[b])) {
            if (m_blocks.contains(row->parentWidget()))
                blockLayout(row->parentWidget())->removeWidget(row);
        }
        for (QWidget *row : std::as_const(placed[b]))
            layout->addWidget(row);
        if (placed[b].isEmpty()) {
            m_rowsLayout->removeWidget(blockWidget);
            blockWidget->hide();
            blockWidget->deleteLater();
            m_blocks.removeAt(b);
        }
    }

    updateChrome(count, hidden);
}

bool TranscriptList::keeps(QHash<QUuid, Row>::const_iterator existing, RowKind kind, bool remakeText) const
{
    return existing != m_rows.cend() && existing->kind == kind && !(remakeText && kind != RowKind::card);
}

bool TranscriptList::keepsAnyRow(const QList<TerminalLine> &lines, qsizetype hidden, const QSet<QUuid> &liveCards,
                                 bool remakeText) const
{
    for (qsizetype i = hidden; i < lines.size(); ++i) {
        if (keeps(m_rows.constFind(lines[i].id), kindOf(lines[i], liveCards), remakeText))
            return true;
    }
    return false;
}

// Another conversation in whole: every old row goes, and the new rows come
// a block a turn in the turns that follow, the newest block first, each out
// of sight until all its rows are in: the turn that brought the conversation
// often draws the window for the first time as well. Blocks are counted from
// the newest line here, so that the newest rows fill a block of their own.
void TranscriptList::rebuildSpread(const QList<TerminalLine> &lines, qsizetype hidden)
{
    m_unmade.clear();
    for (const Row &gone : std::as_const(m_rows))
        letGo(gone);
    m_rows.clear();
    // The old blocks go after the cards in them, each in a turn of its own.
    for (QWidget *block : std::as_const(m_blocks)) {
        m_rowsLayout->removeWidget(block);
        block->hide();
        m_vm.later().add(block, [block] { block->deleteLater(); });
    }
    m_blocks.clear();

    const qsizetype count = lines.size();
    for (qsizetype end = count; end > hidden; end -= RowsPerBlock) {
        const qsizetype start = std::max(hidden, end - RowsPerBlock);
        QWidget *block = addBlock(0);
        block->hide();
        QList<QUuid> ids;
        for (qsizetype i = start; i < end; ++i)
            ids.append(lines[i].id);
        m_unmade.append(Unmade{block, ids});
    }
    updateChrome(count, hidden);
    queueUnmadeRows();
}

// A long text row of a whole conversation coming in is shown in a later
// turn of its own: several laid out and painted together held the window
// for a few frames.
void TranscriptList::showLongRowLater(const Row &row, const TerminalLine &line)
{
    if (row.kind != RowKind::text || line.text.size() <= LongRowShownChars)
        return;
    QWidget *widget = row.widget;
    widget->hide();
    m_vm.later().add(widget, [widget] { widget->show(); });
}

// Rows for the lines of `ids` still in the window, in order, at the start of `block`.
void TranscriptList::fillBlock(QWidget *block, const QList<QUuid> &ids, const QList<TerminalLine> &lines,
                               qsizetype hidden, const QSet<QUuid> &liveCards)
{
    QVBoxLayout *layout = blockLayout(block);
    int made = 0;
    qsizetype i = hidden;
    for (const QUuid &id : ids) {
        while (i < lines.size() && lines[i].id != id)
            ++i;
        if (i == lines.size())
            return; // the rest left the window meanwhile
        const TerminalLine &line = lines[i];
        const Row row = makeRow(line, kindOf(line, liveCards), block, false);
        m_rows.insert(line.id, row);
        layout->insertWidget(made++, row.widget);
        showLongRowLater(row, line);
    }
}

void TranscriptList::queueUnmadeRows()
{
    if (m_unmade.isEmpty() || m_unmadeQueued)
        return;
    m_unmadeQueued = true;
    m_vm.later().add(this, [this] {
        m_unmadeQueued = false;
        makeUnmadeRows();
    });
}

// The next block still to be filled, shown at once with all its rows above
// the ones before it: the view follows the newest line or keeps the row the
// user reads in place. A block whose lines have all left the window goes.
void TranscriptList::makeUnmadeRows()
{
    if (m_unmade.isEmpty())
        return;
    const Unmade next = m_unmade.takeFirst();
    QWidget *block = next.block;
    if (block && m_blocks.contains(block)) {
        const QList<TerminalLine> &lines = m_transcript.lines();
        const qsizetype hidden = lines.size() > TranscriptWindow ? lines.size() - TranscriptWindow : 0;
        fillBlock(block, next.ids, lines, hidden, liveCardIDs(lines));
        if (blockLayout(block)->count() > 0) {
            block->show();
        } else {
            m_rowsLayout->removeWidget(block);
            block->deleteLater();
            m_blocks.removeOne(block);
        }
    }
    requestCardSync();
    queueUnmadeRows();
}

void TranscriptList::appendRows(int first, int last)
{
    const QList<TerminalLine> &lines = m_transcript.lines();
    const qsizetype count = lines.size();
    const qsizetype hidden = count > TranscriptWindow ? count - TranscriptWindow : 0;
    const QSet<QUuid> liveCards = liveCardIDs(lines);

    // A card pushed out of the newest cards becomes a text row where it stands.
    const QList<QUuid> shown = m_rows.keys();
    for (const QUuid &id : shown) {
        const Row row = m_rows.value(id);
        if (row.kind == RowKind::card && !liveCards.contains(id)) {
            const auto line = std::find_if(lines.cbegin(), lines.cend(),
                                           [&](const TerminalLine &candidate) { return candidate.id == id; });
            if (line != lines.cend())
                replaceRow(*line, kindOf(*line, liveCards));
        }
    }
    // Rows that left the window go, and with them a block left empty.
    for (qsizetype i = std::max<qsizetype>(0, first - TranscriptWindow); i < hidden; ++i) {
        const auto gone = m_rows.find(lines[i].id);
        if (gone == m_rows.end())
            continue;
        removeRowWidget(gone->widget);
        letGo(*gone);
        m_rows.erase(gone);
    }
    for (qsizetype i = std::max<qsizetype>(first, hidden); i <= last; ++i) {
        const TerminalLine &line = lines[i];
        const RowKind kind = kindOf(line, liveCards);
        QWidget *block = m_blocks.isEmpty() ? nullptr : m_blocks.last();
        // A block still waiting for its rows counts as full.
        if (!block || block->isHidden() || blockLayout(block)->count() >= RowsPerBlock)
            block = addBlock();
        // The newest rows are where the view follows to: their cards start
        // their pages at once.
        const Row row = makeRow(line, kind, block, isVisible());
        m_rows.insert(line.id, row);
        blockLayout(block)->addWidget(row.widget);
    }
    updateChrome(count, hidden);
}

void TranscriptList::replaceRow(const TerminalLine &line, RowKind kind)
{
    const auto found = m_rows.find(line.id);
    if (found == m_rows.end() || found->kind == kind)
        return;
    QWidget *block = found->widget->parentWidget();
    QVBoxLayout *layout = blockLayout(block);
    const int index = layout->indexOf(found->widget);
    layout->removeWidget(found->widget);
    letGo(*found);
    *found = makeRow(line, kind, block, isVisible());
    layout->insertWidget(index, found->widget);
}

QWidget *TranscriptList::addBlock(std::optional<int> at)
{
    auto *block = new QWidget(m_content);
    block->setObjectName(QStringLiteral("transcriptBlock"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m_rowsLayout->spacing());
    // After the notice, among the blocks; the stretch stays last.
    const int index = at.value_or(int(m_blocks.size()));
    m_rowsLayout->insertWidget(1 + index, block);
    m_blocks.insert(index, block);
    return block;
}

// A card's web view takes a while to tear down: it goes in a turn of its own,
// not in the one that adds the rows taking its place.
void TranscriptList::letGo(const Row &row)
{
    QWidget *widget = row.widget;
    widget->hide();
    if (row.kind == RowKind::card)
        m_vm.later().add(widget, [widget] { widget->deleteLater(); });
    else
        widget->deleteLater();
}

void TranscriptList::removeRowWidget(QWidget *row)
{
    QWidget *block = row->parentWidget();
    if (!m_blocks.contains(block))
        return;
    QVBoxLayout *layout = blockLayout(block);
    layout->removeWidget(row);
    if (layout->count() == 0) {
        m_rowsLayout->removeWidget(block);
        block->hide();
        block->deleteLater();
        m_blocks.removeOne(block);
    }
}

QVBoxLayout *TranscriptList::blockLayout(QWidget *block)
{
    return static_cast<QVBoxLayout *>(block->layout());
}

void TranscriptList::updateChrome(qsizetype count, qsizetype hidden)
{
    m_notice->setVisible(hidden > 0);
    if (hidden > 0)
        m_notice->setText(hiddenNoticeText(int(hidden)));
    m_jumpColumn->setVisible(count >= JumpButtonsMinLines);
    placeJumpButtons();

    // Follow the newest line when the count changes (not on first display).
    if (count != m_lastCount && count > 0)
        followLatest(100);
    m_lastCount = count;
    requestCardSync();
}

TranscriptList::Row TranscriptList::makeRow(const TerminalLine &line, RowKind kind, QWidget *block, bool withPage)
{
    QWidget *row = nullptr;
    HTMLCard *card = nullptr;
    switch (kind) {
    case RowKind::image:
        row = makeImageRow(line, block);
        break;
    case RowKind::card:
        row = makeCardRow(line, block, withPage, &card);
        break;
    case RowKind::prompt:
        row = makePromptRow(line, block);
        break;
    case RowKind::text:
        row = makeTextRow(line, block);
        break;
    }
    row->setProperty("lineId", line.id.toString());
    return Row{kind, row, card};
}

QWidget *TranscriptList::makeTextRow(const TerminalLine &line, QWidget *block)
{
    const bool isLong = line.text.size() > LongRowShownChars;
    const QString shown = isLong ? line.text.left(longRowCut(line.text)) : line.text;
    QWidget *row = nullptr;
    std::function<void(const QString &)> showWhole;
    // A run too long for the row (a path, an escaped printout) breaks
    // anywhere: a label lets it run past the right edge and asks for its
    // whole width, which pushed every row of the transcript past the view.
    if (AnywhereWrappingText::longestUnbrokenRun(shown) > LongRunChars) {
        auto *text = new AnywhereWrappingText(shown, block);
        text->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: %1; }")
                                .arg(cssRgba(lineColor(line.style, m_theme.palette()))));
        text->setInsets(8, 8);
        showWhole = [text](const QString &whole) { text->setText(whole); };
        row = text;
    } else {
        auto *label = new HeightCachingLabel(shown, block);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        m_selectable->watch(label);
        // A colour of the palette, not a style sheet of each row's own: that
        // was parsed and matched for every row of a resumed chat.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, lineColor(line.style, m_theme.palette()));
        label->setPalette(palette);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        label->setContentsMargins(8, 0, 8, 0);
        showWhole = [label](const QString &whole) { label->setText(whole); };
        row = label;
    }
    row->setObjectName(QStringLiteral("textRow"));
    row->setFont(m_theme.font(1.0));
    return isLong ? makeLongTextRow(row, line.text.size() - shown.size(), line.text, showWhole, block) : row;
}

// The first part of a long line, and a button that shows the rest in place.
QWidget *TranscriptList::makeLongTextRow(QWidget *text, qsizetype rest, const QString &whole,
                                         const std::function<void(const QString &)> &showWhole, QWidget *block)
{
    const Palette palette = m_theme.palette();
    auto *row = new QWidget(block);
    row->setObjectName(QStringLiteral("longTextRow"));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    text->setParent(row);
    layout->addWidget(text);
    auto *showAll = new QToolButton(row);
    showAll->setObjectName(QStringLiteral("showWholeRow"));
    showAll->setText(
        tr("Show all (%n more characters)", nullptr, int(std::min<qsizetype>(rest, std::numeric_limits<int>::max()))));
    showAll->setAutoRaise(true);
    showAll->setFont(m_theme.font(0.85));
    showAll->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; margin-left: 8px; }")
                               .arg(cssRgba(colorOf(palette.accent))));
    layout->addWidget(showAll, 0, Qt::AlignLeft);
    connect(showAll, &QToolButton::clicked, row, [showAll, whole, showWhole] {
        showWhole(whole);
        showAll->hide();
    });
    return row;
}

QWidget *TranscriptList::makePromptRow(const TerminalLine &line, QWidget *block)
{
    auto *row = new QWidget(block);
    row->setObjectName(QStringLiteral("promptRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(0);
    layout->addSpacing(PromptLeadingRoom);
    layout->addStretch(1);
    // The user's photo and the tail come with account photos; without one the bubble stands alone.
    auto *bubble = new QLabel(bubbleText(line.text), row);
    bubble->setObjectName(QStringLiteral("promptBubble"));
    bubble->setTextFormat(Qt::PlainText);
    bubble->setWordWrap(true);
    m_selectable->watch(bubble);
    bubble->setFont(m_theme.font(1.0));
    // A wrapping label asks for a narrow width; short prompts stay on one line.
    const QFontMetrics metrics(bubble->font());
    int widest = 0;
    for (const QString &part : bubble->text().split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(part));
    if (widest + 30 <= WideBubbleWidth) {
        bubble->setWordWrap(false);
    } else {
        // Never wider than the row: a wider minimum pushed the transcript past the view.
        row->setProperty("wideBubble", true);
        row->installEventFilter(this);
        bubble->setMinimumWidth(WideBubbleWidth);
    }
    layout->addWidget(bubble, 0, Qt::AlignTop);
    return row;
}

QWidget *TranscriptList::makeImageRow(const TerminalLine &line, QWidget *block)
{
    const Palette palette = m_theme.palette();
    auto *row = new QWidget(block);
    row->setObjectName(QStringLiteral("imageRow"));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    const QUrl url = *line.imageURL;
    const QPixmap picture = QPixmap::fromImage(m_images.image(url));
    if (picture.isNull()) {
        auto *failure = new QLabel(QStringLiteral("🖼 ") + url.fileName() + QStringLiteral(" — couldn't load"), row);
        failure->setTextFormat(Qt::PlainText);
        failure->setObjectName(QStringLiteral("imageFailure"));
        failure->setStyleSheet(QStringLiteral("color: palette(mid);"));
        layout->addWidget(failure);
    } else {
        layout->addWidget(new ImageView(picture, m_theme, row));
    }
    auto *caption = new QLabel(QStringLiteral("🖼 ") + projectRelativePath(url), row);
    caption->setTextFormat(Qt::PlainText);
    caption->setObjectName(QStringLiteral("imageCaption"));
    caption->setFont(m_theme.font(0.8));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(cssRgba(colorOf(palette.accent, 0.7))));
    layout->addWidget(caption);
    return row;
}

QWidget *TranscriptList::makeCardRow(const TerminalLine &line, QWidget *block, bool withPage, HTMLCard **made)
{
    auto *row = new QWidget(block);
    row->setObjectName(QStringLiteral("cardRow"));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(2);
    // A card read back from a saved file is shown, never run: its page gets
    // no script and nothing remote, and its action links do nothing.
    const bool live = line.madeThisSession;
    auto *card = new HTMLCard(
        *line.html, CardMaxHeight, true, m_theme, m_vm.later(),
        {m_handlers.onCommand, m_handlers.onFill, live ? m_handlers.onAction : std::function<void(const QString &)>()},
        row, live ? WebPage::Content::live : WebPage::Content::inert,
        withPage ? HTMLCard::Start::withPage : HTMLCard::Start::withoutPage);
    *made = card;
    if (card->hasPage())
        m_drawWatch->watch(card);
    // A page made again is drawn again; a page that settles its height moves the rows below.
    connect(card, &HTMLCard::pageChanged, this, [this, card] {
        if (card->hasPage())
            m_drawWatch->watch(card);
    });
    layout->addWidget(card);
    if (card->cut())
        layout->addWidget(new CardTooLargeBar(line.text, *line.html, m_theme, row));
    layout->addWidget(
        new ReplyActionRow(*line.html, m_vm, m_handlers.speaker, m_handlers.onShare, m_mascot, m_theme, row));
    return row;
}

void TranscriptList::restyle()
{
    const Palette palette = m_theme.palette();
    m_notice->setFont(m_theme.font(0.8));
    m_notice->setStyleSheet(QStringLiteral("color: palette(mid);"));
    // The bubbles' look is one rule here, not a style sheet of each bubble's own.
    m_content->setStyleSheet(
        QStringLiteral("#transcriptContent { background: %1; }"
                       "QLabel#promptBubble { color: %2; background: %3; border-radius: 16px; padding: 8px 12px; }")
            .arg(Color::hexString(Color::fromHex(palette.background)),
                 Color::hexString(Color::fromHex(palette.plain)), Color::hexString(Color::fromHex(palette.surface))));
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(cssRgba(colorOf(palette.plain, 0.25))));
    const QString buttonStyle
        = QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 17px; }")
              .arg(cssRgba(colorOf(palette.surface, 0.92)), cssRgba(colorOf(palette.accent, 0.3)));
    m_jumpStart->setStyleSheet(buttonStyle);
    m_jumpLatest->setStyleSheet(buttonStyle);
    m_jumpStart->setIcon(SymbolIcons::icon(QStringLiteral("arrow.up.to.line"), colorOf(palette.accent, 0.9), 14));
    m_jumpLatest->setIcon(SymbolIcons::icon(QStringLiteral("arrow.down.to.line"), colorOf(palette.accent, 0.9), 14));
}

void TranscriptList::placeJumpButtons()
{
    m_jumpColumn->adjustSize();
    const int scrollBar = m_scroll->verticalScrollBar()->isVisible() ? m_scroll->verticalScrollBar()->width() : 0;
    m_jumpColumn->move(width() - m_jumpColumn->width() - 8 - scrollBar, height() - m_jumpColumn->height() - 10);
    m_jumpColumn->raise();
}

void TranscriptList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeJumpButtons();
}

bool TranscriptList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->property("wideBubble").toBool()) {
        auto *row = static_cast<QWidget *>(watched);
        const QMargins insets = row->layout()->contentsMargins();
        const int room = row->width() - insets.left() - insets.right() - PromptLeadingRoom;
        if (auto *bubble = row->findChild<QLabel *>(QStringLiteral("promptBubble")))
            bubble->setMinimumWidth(std::clamp(room, 0, int(WideBubbleWidth)));
    }
    if (watched == m_scroll->viewport() && event->type() == QEvent::MouseButtonPress)
        emit tapped();
    return QWidget::eventFilter(watched, event);
}

void TranscriptList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    requestCardSync();
}

HTMLCard *TranscriptList::cardFor(const QUuid &id) const
{
    const auto found = m_rows.constFind(id);
    return found == m_rows.constEnd() ? nullptr : found->card;
}

int TranscriptList::cardPagesShown() const
{
    int shown = 0;
    for (const Row &row : m_rows)
        shown += row.card && row.card->hasPage() ? 1 : 0;
    return shown;
}

void TranscriptList::followLatest(int durationMs)
{
    m_following = true;
    scrollTo(m_scroll->verticalScrollBar()->maximum(), durationMs);
}

void TranscriptList::scrollTo(int value, int durationMs)
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (!m_scrollAnimation) {
        m_scrollAnimation = new QPropertyAnimation(bar, "value", this);
        m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_scrollAnimation, &QPropertyAnimation::finished, this, [this] {
            m_movingItself = false;
            // Rows that grew meanwhile: the end is further down now.
            QScrollBar *bar = m_scroll->verticalScrollBar();
            if (m_following && bar->value() != bar->maximum())
                onRangeChanged(bar->maximum());
        });
    }
    m_scrollAnimation->stop();
    m_movingItself = true;
    m_scrollAnimation->setDuration(durationMs);
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(value);
    m_scrollAnimation->start();
}

// Rows that come, grow or settle keep the newest line in view while the
// view follows it.
void TranscriptList::onRangeChanged(int max)
{
    requestCardSync();
    if (!m_following) {
        keepAnchor();
        return;
    }
    if (m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running) {
        m_scrollAnimation->setEndValue(max);
        return;
    }
    m_movingItself = true;
    m_scroll->verticalScrollBar()->setValue(max);
    m_movingItself = false;
}

// A move the view did not make itself is the user's: the view follows the
// newest line again once the user is back at the end.
void TranscriptList::onValueChanged(int value)
{
    requestCardSync();
    if (!m_movingItself)
        m_following = value >= m_scroll->verticalScrollBar()->maximum();
    noteAnchor();
}

void TranscriptList::noteAnchor()
{
    const int top = m_scroll->verticalScrollBar()->value();
    m_anchorRow = nullptr;
    for (QWidget *block : std::as_const(m_blocks)) {
        if (block->geometry().bottom() < top)
            continue;
        QVBoxLayout *layout = blockLayout(block);
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *row = layout->itemAt(i)->widget();
            if (!row || row->isHidden())
                continue;
            const int rowTop = row->mapTo(m_content, QPoint(0, 0)).y();
            if (rowTop + row->height() > top) {
                m_anchorRow = row;
                m_anchorOffset = top - rowTop;
                return;
            }
        }
    }
}

void TranscriptList::keepAnchor()
{
    if (!m_anchorRow || !m_anchorRow->isVisible())
        return;
    const int wanted = m_anchorRow->mapTo(m_content, QPoint(0, 0)).y() + m_anchorOffset;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (wanted == bar->value())
        return;
    m_movingItself = true;
    bar->setValue(wanted);
    m_movingItself = false;
}

void TranscriptList::requestCardSync()
{
    m_cardSync->start();
}

void TranscriptList::syncCardPages()
{
    // Rows have their places only on screen.
    if (!isVisible())
        return;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    const int viewHeight = m_scroll->viewport()->height();
    const int top = bar->value();
    const int bottom = top + viewHeight;
    const int nearBy = int(NearScreens * viewHeight);
    struct Candidate
    {
        HTMLCard *card;
        int distance;
    };
    QList<Candidate> cards;
    for (const Row &row : std::as_const(m_rows)) {
        // A card in a block not shown yet has no place yet.
        if (!row.card || !row.widget->isVisible())
            continue;
        const QRect place(row.widget->mapTo(m_content, QPoint(0, 0)), row.widget->size());
        const int distance = place.bottom() < top ? top - place.bottom() : std::max(0, place.top() - bottom);
        cards.append({row.card, distance});
    }
    std::stable_sort(cards.begin(), cards.end(),
                     [](const Candidate &a, const Candidate &b) { return a.distance < b.distance; });
    // Pages let go first: their teardown is queued before the new pages' loads.
    QList<HTMLCard *> near;
    for (const Candidate &candidate : std::as_const(cards)) {
        const bool keep = candidate.distance == 0 || (candidate.distance <= nearBy && near.size() < MaxCardPages);
        if (keep)
            near.append(candidate.card);
        else
            candidate.card->releasePage();
    }
    for (HTMLCard *card : std::as_const(near))
        card->restorePage();
}

void TranscriptList::jumpToStart()
{
    m_following = false;
    scrollTo(0, 250);
    // Moving to the start is the user's own move.
    m_movingItself = false;
}

void TranscriptList::jumpToLatest()
{
    followLatest(250);
}
