#include "conversation-screen/FormWizard.h"

#include "chrome/SymbolIcons.h"
#include "conversation-screen/RoundedPanel.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QColor accent(const ThemeStore &theme)
{
    return Color::fromHex(theme.palette().accent);
}

QString buttonCss(const QColor &fill, const QColor &ink, int hPad, int radius)
{
    return QStringLiteral(
               "QPushButton { border: none; border-radius: %1px; padding: 12px %2px; background: %3; color: %4;"
               " text-align: left; }")
        .arg(radius)
        .arg(hPad)
        .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb));
}

// The progress track and its filled part.
class ProgressBar : public QWidget
{
public:
    ProgressBar(const ThemeStore &theme, QWidget *parent)
        : QWidget(parent)
        , m_theme(theme)
    {
        setFixedHeight(4);
    }
    void setFraction(double fraction)
    {
        m_fraction = fraction;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(accent(m_theme), 0.15));
        painter.drawRoundedRect(rect(), 2, 2);
        painter.setBrush(accent(m_theme));
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 2, 2);
    }

private:
    const ThemeStore &m_theme;
    double m_fraction = 0;
};

} // namespace

FormWizard::FormWizard(const AskRequest &request, Submit onSubmit, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_theme(theme)
    , m_state(request)
    , m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("formWizard"));
    resize(560, 560);
    setWindowTitle(request.question.isEmpty() ? tr("A few questions") : request.question);
    const Palette colours = m_theme.palette();
    const QColor plain = Color::fromHex(colours.plain);
    setAutoFillBackground(true);
    QPalette background = this->palette();
    background.setColor(QPalette::Window, Color::fromHex(colours.background));
    setPalette(background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    auto *toolbar = new QHBoxLayout;
    auto *title = new QLabel(windowTitle(), this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("formTitle"));
    QFont titleFont = font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(textColorCss(plain));
    toolbar->addWidget(title, 1);
    m_toolbarSend = new QPushButton(tr("Send"), this);
    m_toolbarSend->setObjectName(QStringLiteral("formToolbarSend"));
    connect(m_toolbarSend, &QPushButton::clicked, this, &FormWizard::submitAnswers);
    toolbar->addWidget(m_toolbarSend);
    layout->addLayout(toolbar);

    auto *headerBlock = new QVBoxLayout;
    headerBlock->setSpacing(6);
    auto *header = new QHBoxLayout;
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_header = new QLabel(this);
    m_header->setTextFormat(Qt::PlainText);
    m_answered = new QLabel(this);
    m_answered->setTextFormat(Qt::PlainText);
    for (QLabel *label : {m_header, m_answered}) {
        label->setFont(caption);
        label->setStyleSheet(textColorCss(withOpacity(plain, 0.6)));
    }
    header->addWidget(m_header);
    header->addStretch(1);
    header->addWidget(m_answered);
    headerBlock->addLayout(header);
    auto *progress = new ProgressBar(m_theme, this);
    m_progressFill = progress;
    headerBlock->addWidget(progress);
    layout->addLayout(headerBlock);

    m_question = new QLabel(this);
    m_question->setObjectName(QStringLiteral("formQuestion"));
    m_question->setTextFormat(Qt::PlainText);
    m_question->setWordWrap(true);
    QFont questionFont = font();
    questionFont.setPointSizeF(questionFont.pointSizeF() * 1.25);
    questionFont.setWeight(QFont::DemiBold);
    m_question->setFont(questionFont);
    m_question->setStyleSheet(textColorCss(plain));
    m_question->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(m_question);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *area = new QWidget(scroll);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(10);
    m_options = new QWidget(area);
    m_optionsLayout = new QVBoxLayout(m_options);
    m_optionsLayout->setContentsMargins(0, 0, 0, 0);
    m_optionsLayout->setSpacing(10);
    areaLayout->addWidget(m_options);
    m_hint = new QLabel(tr("Or answer in your own words"), area);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(caption);
    m_hint->setContentsMargins(0, 4, 0, 0);
    m_hint->setStyleSheet(textColorCss(withOpacity(plain, 0.6)));
    areaLayout->addWidget(m_hint);
    m_field = new QPlainTextEdit(area);
    m_field->setObjectName(QStringLiteral("formAnswer"));
    const int line = QFontMetrics(m_field->font()).lineSpacing();
    m_field->setMinimumHeight(3 * line + 24);
    m_field->setMaximumHeight(8 * line + 24);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        m_state.setTyped(m_field->toPlainText());
        refreshAnswerState();
    });
    areaLayout->addWidget(m_field);
    areaLayout->addStretch(1);
    scroll->setWidget(area);
    layout->addWidget(scroll, 1);

    auto *navigation = new QHBoxLayout;
    navigation->setSpacing(12);
    m_back = new QPushButton(SymbolIcons::icon(QStringLiteral("chevron.left"), accent(m_theme), 12), tr("Back"), this);
    m_back->setObjectName(QStringLiteral("formBack"));
    m_back->setStyleSheet(buttonCss(withOpacity(accent(m_theme), 0.12), accent(m_theme), 16, 12));
    m_back->setGraphicsEffect(new QGraphicsOpacityEffect(m_back));
    connect(m_back, &QPushButton::clicked, this, [this] {
        m_state.goBack();
        showStep();
    });
    navigation->addWidget(m_back);
    navigation->addStretch(1);
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("formNext"));
    m_next->setStyleSheet(buttonCss(accent(m_theme), Color::fromHex(colours.background), 28, 12));
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_state.advanceOrSend())
            submitAnswers();
        else
            showStep();
    });
    navigation->addWidget(m_next);
    layout->addLayout(navigation);

    showStep();
}

void FormWizard::showStep()
{
    const AskItem &item = m_state.currentItem();
    m_question->setText(item.question);
    qDeleteAll(m_optionButtons);
    m_optionButtons.clear();
    for (const QString &option : item.options) {
        auto *button = new QPushButton(option, m_options);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, option] {
            m_state.toggleOption(option);
            const QSignalBlocker quiet(m_field);
            m_field->setPlainText(m_state.typed(m_state.currentItem().id));
            refreshAnswerState();
        });
        m_optionsLayout->addWidget(button);
        m_optionButtons.append(button);
    }
    m_hint->setVisible(!item.options.isEmpty());
    m_field->setPlaceholderText(item.options.isEmpty() ? tr("Type your answer…") : tr("Something else…"));
    {
        const QSignalBlocker quiet(m_field);
        m_field->setPlainText(m_state.typed(item.id));
    }
    const int count = int(m_state.request().items.size());
    m_header->setText(QStringLiteral("%1 of %2").arg(m_state.step() + 1).arg(count));
    static_cast<ProgressBar *>(m_progressFill)->setFraction(progress());
    m_back->setEnabled(m_state.step() > 0);
    static_cast<QGraphicsOpacityEffect *>(m_back->graphicsEffect())->setOpacity(m_state.step() > 0 ? 1.0 : 0.35);
    m_next->setText(m_state.isLastStep() ? tr("Send") : tr("Next"));
    refreshAnswerState();
}

void FormWizard::refreshAnswerState()
{
    const Palette colours = m_theme.palette();
    m_answered->setText(QString::number(m_state.answeredCount()) + tr(" answered"));
    for (QPushButton *button : m_optionButtons) {
        const bool selected = m_state.isSelected(button->text());
        const QString symbol = selected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle");
        button->setIcon(SymbolIcons::icon(symbol, accent(m_theme), 16));
        button->setStyleSheet(buttonCss(withOpacity(accent(m_theme), selected ? 0.28 : 0.12), accent(m_theme), 14, 12));
        button->setProperty("selected", selected);
    }
    const bool typed = !m_field->toPlainText().isEmpty();
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 10px; padding: 12px;"
                                          " background: %2; color: %3; }")
                               .arg(withOpacity(accent(m_theme), typed ? 0.6 : 0.15).name(QColor::HexArgb),
                                    colours.surface, colours.plain));
}

QString FormWizard::headerText() const
{
    return m_header->text();
}

QString FormWizard::answeredText() const
{
    return m_answered->text();
}

double FormWizard::progress() const
{
    return double(m_state.step() + 1) / std::max<qsizetype>(m_state.request().items.size(), 1);
}

void FormWizard::submitAnswers()
{
    if (m_onSubmit)
        m_onSubmit(m_state.answers());
    accept();
}
