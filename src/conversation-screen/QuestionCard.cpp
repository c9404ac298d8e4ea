/*
 * Shows a question from the agent in one of two shapes, chosen in the constructor: a form becomes
 * a one-line summary that opens the form through the screen's state, and a single question is
 * shown whole with option buttons and a typed answer. The typed draft lives in the screen's state,
 * not in the card: typing writes it there, and its change signal updates the field and the Send
 * button. Both kinds of answer end in the live run's answerQuestion.
 */
#include "conversation-screen/QuestionCard.h"
#include "chrome/ShowText.h"
#include "core/TextBlanks.h"

#include "chrome/SymbolIcons.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/TerminalViewState.h"
#include "mascots-screen/AgentAvatar.h"
#include "mascots/MascotName.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Scales the widget's own font, so 10 points at 0.9 gives 9. The font must be sized in points,
// since pointSizeF returns -1 for one sized in pixels.
QFont captionFont(QWidget *widget, double scale, bool bold)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    return font;
}

} // namespace

QuestionCard::QuestionCard(TerminalViewModel &vm, TerminalViewState &state, const AskRequest &request,
                           MascotLinks links, ThemeStore &theme, QWidget *parent)
    : RoundedPanel(12, parent)
    , m_theme(theme)
    , m_vm(vm)
    , m_state(state)
    , m_request(request)
    , m_mascot(links)
{
    setObjectName(QStringLiteral("questionCard"));
    setContentsMargins(8, 4, 8, 4);
    const Palette palette = m_theme.palette();
    setColors(Color::fromHex(palette.surface), withOpacity(Color::fromHex(palette.accent), 0.4));
    // showEvent and mouseReleaseEvent repeat this test, so only the summary shape ever asks the
    // state to open a form.
    if (isForm(request))
        buildSummaryRow();
    else
        buildSingleQuestion();
}

void QuestionCard::buildSummaryRow()
{
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(new AgentAvatar(AgentFeeling::Mood::asking, 20, m_mascot, m_theme, this));
    m_title = new QLabel(m_request.question.isEmpty() ? tr("A few questions") : m_request.question, this);
    // Plain text keeps QLabel from guessing the format and reading tags in the agent's question as
    // markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(captionFont(this, 0.9, true));
    m_title->setStyleSheet(textColorCss(accent));
    row->addWidget(m_title);
    row->addStretch(1);
    // Three items read "3 to answer".
    auto *count = new QLabel(QString::number(m_request.items.size()) + tr(" to answer"), this);
    count->setTextFormat(Qt::PlainText);
    count->setObjectName(QStringLiteral("questionCount"));
    count->setFont(captionFont(this, 0.8, false));
    count->setStyleSheet(textColorCss(withOpacity(Color::fromHex(palette.plain), 0.6)));
    row->addWidget(count);
    auto *chevron = new QLabel(this);
    chevron->setTextFormat(Qt::PlainText);
    chevron->setPixmap(SymbolIcons::pixmap(QStringLiteral("chevron.right"), accent, 11, devicePixelRatioF()));
    row->addWidget(chevron);
    // The whole row acts as the button; mouseReleaseEvent handles the click.
    setCursor(Qt::PointingHandCursor);
}

void QuestionCard::buildSingleQuestion()
{
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    const QColor plain = Color::fromHex(palette.plain);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new AgentAvatar(AgentFeeling::Mood::waiting, 20, m_mascot, m_theme, this));
    m_title = new QLabel(mascotDisplayName(m_mascot.settings) + tr(" is asking"), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(captionFont(this, 0.9, true));
    m_title->setStyleSheet(textColorCss(accent));
    header->addWidget(m_title);
    header->addStretch(1);
    layout->addLayout(header);

    auto *question = new QLabel(m_request.question, this);
    question->setObjectName(QStringLiteral("questionText"));
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    question->setStyleSheet(textColorCss(plain));
    layout->addWidget(question);

    // The option handlers hold a guarded pointer and their own copy of the option, so they use no
    // card member while answering, and do nothing if the view model is gone.
    QPointer<TerminalViewModel> model(&m_vm);
    for (const QString &option : m_request.options) {
        auto *button = new QPushButton(option, this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        const QColor fill = withOpacity(accent, 0.15);
        // HexArgb keeps the alpha in the colour name; the default format drops it and would turn
        // the 15 percent tint into a solid accent fill.
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 10px;"
                                             " padding: 9px 12px; background: %1; color: %2; }")
                                  .arg(fill.name(QColor::HexArgb), accent.name(QColor::HexArgb)));
        connect(button, &QPushButton::clicked, this, [model, option] {
            if (model)
                model->liveRun().answerQuestion(option);
        });
        m_options.append(button);
        layout->addWidget(button);
    }

    auto *answerRow = new QHBoxLayout;
    answerRow->setSpacing(8);
    // Starting from the stored draft lets a newly built card continue an answer typed in an
    // earlier one.
    m_field = new QLineEdit(m_state.askDraft(), this);
    m_field->setObjectName(QStringLiteral("askDraft"));
    m_field->setPlaceholderText(m_request.options.isEmpty() ? tr("Type your answer…") : tr("Or type your own…"));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: 8px; padding: 8px 10px;"
                                          " background: %1; color: %2; }")
                               .arg(Color::fromHex(palette.surface).lighter(125).name(), plain.name()));
    // textEdited reports only the user's edits, not setText, so a draft put into the field by code
    // is not sent back to the state.
    connect(m_field, &QLineEdit::textEdited, &m_state, &TerminalViewState::setAskDraft);
    // Also covers changes that did not start in this field, such as the clearing after an answer
    // is submitted.
    connect(&m_state, &TerminalViewState::askDraftChanged, this, [this] {
        showText(m_field, m_state.askDraft());
        updateSendEnabled();
    });
    // Return does not pass through the Send button, so its disabled state cannot stop a blank
    // answer; submitTypedAnswer checks for that itself.
    connect(m_field, &QLineEdit::returnPressed, this, &QuestionCard::submitTypedAnswer);
    answerRow->addWidget(m_field, 1);

    m_send = new QToolButton(this);
    m_send->setObjectName(QStringLiteral("sendAnswer"));
    m_send->setAutoRaise(true);
    m_send->setIcon(SymbolIcons::icon(QStringLiteral("arrow.up.circle.fill"), accent, 22));
    m_send->setIconSize(QSize(22, 22));
    m_send->setAccessibleName(tr("Send"));
    connect(m_send, &QToolButton::clicked, this, &QuestionCard::submitTypedAnswer);
    answerRow->addWidget(m_send);
    layout->addLayout(answerRow);
    // A draft that was already stored sends no change signal, so the button's first state is set
    // here.
    updateSendEnabled();
}

void QuestionCard::updateSendEnabled()
{
    // A draft of only spaces and tabs counts as empty and leaves Send disabled.
    if (m_send)
        m_send->setEnabled(!TextBlanks::trimmedSpacesAndTabs(m_state.askDraft()).isEmpty());
}

void QuestionCard::submitTypedAnswer()
{
    // The answer is read from the state rather than the field, and trimmed, so " yes " is sent as
    // "yes".
    const QString answer = TextBlanks::trimmedSpacesAndTabs(m_state.askDraft());
    if (answer.isEmpty())
        return;
    // Answering may take this card off the screen; the draft lives in the screen's state.
    TerminalViewState &state = m_state;
    // Nothing after this call may use a member of the card; the answer is a local copy and the
    // state a local reference for that reason.
    m_vm.liveRun().answerQuestion(answer);
    // If the card is still there, the state's change signal empties the field and disables Send.
    state.setAskDraft(QString());
}

// Qt calls this at each show, not just the first, so the state may receive the same request more
// than once.
void QuestionCard::showEvent(QShowEvent *event)
{
    RoundedPanel::showEvent(event);
    // A new form opens by itself as soon as its row is on screen.
    if (isForm(m_request))
        m_state.setShowingForm(m_request);
}

void QuestionCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the rect test lets the user cancel by dragging away.
    if (isForm(m_request) && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_state.setShowingForm(m_request);
    RoundedPanel::mouseReleaseEvent(event);
}

// Gives the form's question or its fallback for a summary row, and the mascot's name with " is
// asking" for a single question.
QString QuestionCard::titleText() const
{
    return m_title ? m_title->text() : QString();
}
