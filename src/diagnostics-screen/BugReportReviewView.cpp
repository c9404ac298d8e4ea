/*
 * Lays out a fixed-size dialog over a report model: edits in the fields flow into the model, and
 * its signals bring button texts, status and colours back. showState() sets what depends on the
 * sending state and then calls applyTheme(); a theme change runs applyTheme() alone. The fields
 * are filled from the draft once, while the form is built, and showState() never rewrites them, so
 * it does not disturb the cursor during typing.
 */
#include "diagnostics-screen/BugReportReviewView.h"

#include "chrome/SettingsPalette.h"
#include "chrome/SheetChrome.h"
#include "chrome/SymbolIcons.h"
#include "diagnostics/BugReportReviewModel.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int BodyMinimumHeight = 260;
constexpr int FormMargin = 20;

QLabel *sectionHeader(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    QFont font = label->font();
    font.setPointSizeF(9.5);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    // A mark for applyTheme(), which finds labels by this property and gives them the secondary
    // colour.
    label->setProperty("bugReportSecondary", true);
    return label;
}

} // namespace

// The theme store is kept by reference and must outlive the dialog; the model is the dialog's
// child.
BugReportReviewView::BugReportReviewView(const BugReportDraft &draft, const AccountStore &account, ThemeStore &theme,
                                         QWidget *parent)
    : QDialog(parent)
    , m_theme(theme)
    , m_model(new BugReportReviewModel(draft, account, this))
{
    setObjectName(QStringLiteral("bugReportReview"));
    setWindowTitle(QStringLiteral("Review bug report"));
    setFixedSize(Width, Height);
    // buildForm() reads the draft from the model and creates the widgets showState() writes to, so
    // it has to run after the model exists and before the first showState().
    m_chrome = SheetChrome::fill(
        this, buildForm(), QStringLiteral("Review bug report"), [this] { reject(); }, theme);

    connect(m_model, &BugReportReviewModel::stateChanged, this, &BugReportReviewView::showState);
    connect(m_model, &BugReportReviewModel::draftChanged, this, &BugReportReviewView::showState);
    connect(&m_theme, &ThemeStore::themeChanged, this, &BugReportReviewView::applyTheme);
    showState();
}

QWidget *BugReportReviewView::buildForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(FormMargin, 12, FormMargin, FormMargin);
    column->setSpacing(6);

    column->addWidget(sectionHeader(QStringLiteral("Title"), form));
    m_title = new QLineEdit(m_model->draft().title, form);
    m_title->setObjectName(QStringLiteral("bugReportTitle"));
    m_title->setPlaceholderText(QStringLiteral("Title"));
    connect(m_title, &QLineEdit::textEdited, m_model, &BugReportReviewModel::setTitle);
    column->addWidget(m_title);
    column->addSpacing(10);

    column->addWidget(sectionHeader(QStringLiteral("Report"), form));
    m_body = new QPlainTextEdit(m_model->draft().body, form);
    m_body->setObjectName(QStringLiteral("bugReportBody"));
    m_body->setMinimumHeight(BodyMinimumHeight);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(10.0);
    m_body->setFont(mono);
    // textChanged carries no text, so the lambda fetches it. Connecting after the editor was
    // filled keeps the initial text from being sent back to the model as an edit.
    connect(m_body, &QPlainTextEdit::textChanged, m_model, [this] { m_model->setBody(m_body->toPlainText()); });
    // The body takes the spare height. As the dialog has a fixed size, it is also what gives way
    // when the status text appears.
    column->addWidget(m_body, 1);
    auto *footer = new QLabel(QString::fromUtf8(Footer), form);
    footer->setWordWrap(true);
    footer->setProperty("bugReportSecondary", true);
    QFont small = footer->font();
    small.setPointSizeF(9.5);
    footer->setFont(small);
    column->addWidget(footer);

    m_status = new QLabel(form);
    m_status->setObjectName(QStringLiteral("bugReportStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setFont(small);
    column->addWidget(m_status);

    // Both buttons are created without a text; showState() supplies it for each state.
    m_send = new QPushButton(form);
    m_send->setObjectName(QStringLiteral("bugReportSend"));
    // As the default button, Send also answers the Enter key in the title field; in the body Enter
    // starts a new line.
    m_send->setDefault(true);
    connect(m_send, &QPushButton::clicked, m_model, &BugReportReviewModel::send);
    m_discard = new QPushButton(form);
    m_discard->setObjectName(QStringLiteral("bugReportDiscard"));
    connect(m_discard, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_send, 1);
    buttons->addWidget(m_discard);
    column->addLayout(buttons);
    return form;
}

void BugReportReviewView::showState()
{
    const bool sending = m_model->sending();
    const bool sent = m_model->sent();
    // Sending is tested first, so its text wins over "Sent".
    m_send->setText(sending ? QStringLiteral("Sending…")
                    : sent  ? QStringLiteral("Sent")
                            : QStringLiteral("Send to the VantleAgent team"));
    m_send->setEnabled(m_model->canSend());
    m_discard->setText(sent ? QStringLiteral("Close") : QStringLiteral("Discard"));
    const std::optional<QString> status = m_model->status();
    m_status->setVisible(status.has_value());
    m_status->setText(status.value_or(QString()));
    // The icons and the status colour depend on sent(), so they are refreshed with each state
    // change too.
    applyTheme();
}

void BugReportReviewView::applyTheme()
{
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    const QColor error = Color::fromHex(palette.error);
    const QColor secondary = settingsSecondaryColor(palette);
    const QColor surface = Color::fromHex(palette.surface);
    const QColor text = Color::fromHex(palette.plain);
    const bool sent = m_model->sent();
    const int iconSize = 16;
    m_send->setIcon(SymbolIcons::icon(sent ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("paperplane.fill"),
                                      accent, iconSize));
    m_discard->setIcon(SymbolIcons::icon(sent ? QStringLiteral("xmark") : QStringLiteral("trash"), error, iconSize));
    // Filled with text, background, border and disabled text colour, in that order; the last one
    // shows on Send while canSend() is false.
    const QString button = QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                          "border-radius: 8px; padding: 7px; text-align: left; }"
                                          "QPushButton:disabled { color: %4; }");
    m_send->setStyleSheet(
        button.arg(accent.name(), surface.name(), Color::fromHex(palette.border).name(), secondary.name()));
    m_discard->setStyleSheet(
        button.arg(error.name(), surface.name(), Color::fromHex(palette.border).name(), secondary.name()));
    const QString field = QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 6px;")
                              .arg(text.name(), surface.name(), Color::fromHex(palette.border).name());
    // The shared declarations go inside a selector for the widget's own type, so that they do not
    // spread to children such as the editor's scroll bars.
    m_title->setStyleSheet(QStringLiteral("QLineEdit { %1 padding: 4px; }").arg(field));
    m_body->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(field));
    // Green once the relay took the report, red for every other outcome.
    const QColor statusColor = sent ? QColor(0x34, 0xc7, 0x59) : error;
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(statusColor.name()));
    // The whole dialog is searched, not just the form. A label without the property yields an
    // invalid variant, which reads as false, so the status label keeps the colour set above.
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->property("bugReportSecondary").toBool())
            label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(secondary.name()));
    }
}
