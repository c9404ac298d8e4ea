#include "conversation-screen/ApprovalCard.h"

#include "chrome/SymbolIcons.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/GrowingTextBox.h"
#include "conversation-screen/RequestTextSheet.h"
#include "conversation-screen/SystemColors.h"
#include "core/TextCap.h"
#include "runtime/SideChannel.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QStringList &toolsWithTheirOwnLine()
{
    static const QStringList names = {QStringLiteral("write_file"), QStringLiteral("str_replace"),
                                      QStringLiteral("delete_file"), QStringLiteral("remember"), QStringLiteral("run")};
    return names;
}

QPushButton *answerButton(const QString &text, const QColor &fill, const QColor &ink, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 9px; padding: 9px 0;"
                                         " background: %1; color: %2; }")
                              .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb)));
    return button;
}

} // namespace

bool ApprovalCard::isDeleteVariant(const ApprovalRequest &request)
{
    return request.name == QLatin1String("delete_file");
}

QStringList ApprovalCard::detailLines(const ApprovalRequest &request)
{
    if (toolsWithTheirOwnLine().contains(request.name))
        return {};
    // The action line of any other tool names only the tool and its path.
    const auto given = [](const std::optional<QString> &field) { return field && !field->trimmed().isEmpty(); };
    QStringList lines;
    if (given(request.cmd))
        lines.append(QStringLiteral("$ ") + *request.cmd);
    if (given(request.note))
        lines.append(tr("Note: ") + *request.note);
    if (given(request.subdir))
        lines.append(tr("Folder: ") + *request.subdir);
    return lines;
}

QString ApprovalCard::stepText(const ApprovalRequest &request)
{
    QStringList lines{LiveRun::approvalLabel(request)};
    lines += detailLines(request);
    return lines.join(u'\n');
}

ApprovalCard::ApprovalCard(TerminalViewModel &vm, const ApprovalRequest &request, ThemeStore &theme, QWidget *parent)
    : RoundedPanel(12, parent)
    , m_step(stepText(request))
    , m_theme(theme)
{
    setObjectName(QStringLiteral("approvalCard"));
    setContentsMargins(8, 4, 8, 4);
    const bool deleting = isDeleteVariant(request);
    const Palette palette = theme.palette();
    setColors(Color::fromHex(palette.surface),
              withOpacity(deleting ? SystemColors::red() : SystemColors::yellow(), 0.5));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *icon = new QLabel(this);
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(SymbolIcons::pixmap(deleting ? QStringLiteral("trash.fill") : QStringLiteral("hand.raised.fill"),
                                        deleting ? SystemColors::red() : SystemColors::yellow(), 14,
                                        devicePixelRatioF()));
    header->addWidget(icon);
    m_title = new QLabel(deleting ? tr("Confirm delete") : tr("Approval needed"), this);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(textColorCss(Color::fromHex(palette.plain)));
    header->addWidget(m_title);
    header->addStretch(1);
    layout->addLayout(header);

    // The step, never clipped: a selectable block as tall as its wrapped
    // lines that scrolls when a command runs long, with its line breaks and
    // hidden characters marked. Past its start the step is laid out only in
    // the view that "Show all" opens, which does not wrap.
    const bool cut = m_step.size() > ShownChars;
    QString shown = withVisibleMarks(TextCap::left(m_step, ShownChars));
    if (cut)
        shown += QChar(0x2026);
    m_action = new GrowingTextBox(shown, ActionMaxHeight, this);
    m_action->setObjectName(QStringLiteral("approvalAction"));
    m_action->setFrameShape(QFrame::NoFrame);
    m_action->setFont(theme.font(1.0));
    m_action->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; %1 }").arg(textColorCss(SystemColors::white(0.9))));
    layout->addWidget(m_action);
    if (cut || request.truncated) {
        m_showAll = new QPushButton(tr("Show all"), this);
        m_showAll->setObjectName(QStringLiteral("approvalShowAll"));
        m_showAll->setFlat(true);
        m_showAll->setCursor(Qt::PointingHandCursor);
        m_showAll->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; %1 }")
                                     .arg(textColorCss(Color::fromHex(palette.accent))));
        connect(m_showAll, &QPushButton::clicked, this, &ApprovalCard::showAll);
        layout->addWidget(m_showAll, 0, Qt::AlignLeft);
    }
    // The agent would run all of it, but not all of it reached the program:
    // a step that cannot be seen whole is not allowed from here.
    if (request.truncated) {
        auto *notice = new QLabel(tr("This request is longer than %1 characters, so it cannot be shown whole; it can "
                                     "only be denied.")
                                      .arg(QLocale().toString(SideChannel::MaxRequestTextChars)),
                                  this);
        notice->setObjectName(QStringLiteral("approvalTooLong"));
        notice->setTextFormat(Qt::PlainText);
        notice->setWordWrap(true);
        notice->setStyleSheet(textColorCss(withOpacity(SystemColors::red(), 0.85)));
        layout->addWidget(notice);
    }

    if (deleting) {
        auto *warning = new QLabel(tr("This cannot be undone."), this);
        warning->setTextFormat(Qt::PlainText);
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        warning->setFont(small);
        warning->setStyleSheet(textColorCss(withOpacity(SystemColors::red(), 0.85)));
        layout->addWidget(warning);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_cancel = answerButton(tr("Cancel"), SystemColors::white(0.18), Color::fromHex(palette.plain), this);
    m_cancel->setObjectName(QStringLiteral("approvalCancel"));
    m_confirm = deleting ? answerButton(tr("Delete"), SystemColors::red(), Qt::white, this)
                         : answerButton(tr("Allow"), Color::fromHex(palette.accent), Qt::black, this);
    m_confirm->setObjectName(QStringLiteral("approvalConfirm"));
    m_confirm->setEnabled(!request.truncated);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_confirm, 1);
    layout->addLayout(buttons);

    QPointer<TerminalViewModel> model(&vm);
    connect(m_cancel, &QPushButton::clicked, this, [model] {
        if (model)
            model->liveRun().answerApproval(false);
    });
    connect(m_confirm, &QPushButton::clicked, this, [model] {
        if (model)
            model->liveRun().answerApproval(true);
    });
}

QString ApprovalCard::title() const
{
    return m_title->text();
}

QString ApprovalCard::actionText() const
{
    return m_action->toPlainText();
}

RequestTextSheet *ApprovalCard::textSheet() const
{
    return findChild<RequestTextSheet *>();
}

void ApprovalCard::showAll()
{
    if (textSheet())
        return;
    auto *sheet = new RequestTextSheet(withVisibleMarks(m_step), m_theme, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

QString ApprovalCard::withVisibleMarks(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    // Whole code points: invisible characters beyond the first plane (tag
    // characters) are marked too.
    for (const char32_t code : text.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (code == U'\n')
            shown += QStringLiteral("⏎\n");
        else if (code < 0x20)
            shown += QChar(char16_t(0x2400 + code)); // the Control Pictures block: ␀ … ␟
        else if (code == 0x7f)
            shown += QChar(0x2421);
        else if (category == QChar::Other_Format || category == QChar::Other_Control
                 || category == QChar::Other_Surrogate)
            shown += QStringLiteral("⟨U+") + QString::number(uint(code), 16).toUpper().rightJustified(4, u'0')
                     + QStringLiteral("⟩");
        else
            shown += QString::fromUcs4(&code, 1);
    }
    return shown;
}
