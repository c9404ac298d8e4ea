/*
 * Builds the bug-report page and keeps a BugReportComposer in step with it. An edit in one of the
 * five editors runs takeFields, which copies all the texts into the composer and then asks it
 * whether Send may be pressed. The log switch writes its flag straight to the composer, and a
 * click on Send goes to the composer's send, whose outcome returns through statusChanged to the
 * note under the button. The editors are not kept as members but found again by object name, so
 * the title table ties their creation, lookup and copying together.
 */
#include "diagnostics-screen/BugReportView.h"

#include "chrome/SettingsForm.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsSwitch.h"
#include "chrome/SymbolIcons.h"
#include "diagnostics/BugReportComposer.h"
#include "diagnostics/SupportMail.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int MinimumEditorHeight = 60;
// Each title is a section heading and, after "field:", the editor's object name. The order must
// match the targets array in takeFields: index 1, "Steps to reproduce", fills steps.
const char *const fieldTitles[] = {"Description", "Steps to reproduce", "Expected", "Actual", "Attempts to fix"};

} // namespace

BugReportView::BugReportView(ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_composer(new BugReportComposer(this))
{
    setObjectName(QStringLiteral("bugReportView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    outer->addWidget(form);

    for (const char *title : fieldTitles) {
        auto *editor = new QPlainTextEdit;
        editor->setObjectName(QStringLiteral("field:") + QLatin1String(title));
        editor->setMinimumHeight(MinimumEditorHeight);
        editor->setFixedHeight(MinimumEditorHeight + 20);
        editor->setFrameShape(QFrame::NoFrame);
        // Tab moves to the next control instead of typing a tab character.
        editor->setTabChangesFocus(true);
        // No editor may receive text before m_send is created further down, because takeFields
        // ends by using that pointer.
        connect(editor, &QPlainTextEdit::textChanged, this, &BugReportView::takeFields);
        form->addSection(QLatin1String(title))->addRow(editor);
    }

    SettingsGroup *logs = form->addSection(
        {}, tr("Attaches today's on-device log (Settings → Logs). No API keys are ever logged."));
    auto *logLine = new QWidget;
    auto *logRow = new QHBoxLayout(logLine);
    logRow->setContentsMargins(12, 8, 12, 8);
    m_logIcon = new QLabel(logLine);
    logRow->addWidget(m_logIcon);
    auto *logLabel = new QLabel(tr("Include diagnostic logs"), logLine);
    logLabel->setForegroundRole(QPalette::Text);
    logRow->addWidget(logLabel);
    logRow->addStretch(1);
    m_logs = new SettingsSwitch(logLine);
    m_logs->setObjectName(QStringLiteral("includeLogs"));
    // Set before the connection below, so taking over the composer's value does not write it back.
    m_logs->setChecked(m_composer->includeLogs);
    connect(m_logs, &QAbstractButton::toggled, this, [this](bool on) { m_composer->includeLogs = on; });
    logRow->addWidget(m_logs);
    logs->addRow(logLine);

    SettingsGroup *sending = form->addSection({});
    auto *sendLine = new QWidget;
    auto *sendColumn = new QVBoxLayout(sendLine);
    sendColumn->setContentsMargins(12, 6, 12, 8);
    m_send = new QPushButton(tr("Send to ") + SupportMail::address(), sendLine);
    m_send->setObjectName(QStringLiteral("sendBugReport"));
    m_send->setFlat(true);
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setStyleSheet(QStringLiteral("QPushButton { text-align: left; }"));
    connect(m_send, &QPushButton::clicked, m_composer, &BugReportComposer::send);
    sendColumn->addWidget(m_send);
    m_status = SettingsFormSection::noteLabel(QString(), sendLine);
    m_status->setObjectName(QStringLiteral("sendStatus"));
    m_status->hide();
    sendColumn->addWidget(m_status);
    sending->addRow(sendLine);
    connect(m_composer, &BugReportComposer::statusChanged, this, [this] {
        // A missing status both clears and hides the note, so an old message cannot linger.
        m_status->setText(m_composer->status().value_or(QString()));
        m_status->setVisible(m_composer->status().has_value());
    });

    connect(&m_theme, &ThemeStore::themeChanged, this, &BugReportView::applyTheme);
    applyTheme();
    // No editor has emitted textChanged yet, so this call gives Send its first enabled state.
    takeFields();
}

void BugReportView::setOpenURL(std::function<bool(const QUrl &)> open)
{
    m_composer->setOpenURL(std::move(open));
}

QPlainTextEdit *BugReportView::field(const QString &title) const
{
    return findChild<QPlainTextEdit *>(QStringLiteral("field:") + title);
}

void BugReportView::takeFields()
{
    QString *targets[] = {&m_composer->description, &m_composer->steps, &m_composer->expected, &m_composer->actual,
                          &m_composer->attempts};
    for (int i = 0; i < int(std::size(fieldTitles)); ++i) {
        // An editor that is not found leaves its composer text as it was.
        if (QPlainTextEdit *editor = field(QLatin1String(fieldTitles[i])))
            *targets[i] = editor->toPlainText();
    }
    m_send->setEnabled(m_composer->canSend());
}

void BugReportView::applyTheme()
{
    const QColor accent = Color::fromHex(m_theme.palette().accent);
    m_logIcon->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("doc.text.magnifyingglass"), accent, 16, devicePixelRatioF()));
    m_send->setIcon(SymbolIcons::icon(QStringLiteral("paperplane.fill"), accent, 16));
    // Starting from the button's own palette changes the ButtonText role alone.
    QPalette accentText = m_send->palette();
    accentText.setColor(QPalette::ButtonText, accent);
    m_send->setPalette(accentText);
}
