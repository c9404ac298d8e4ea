/*
 * Lays out the log page and mirrors a LogViewerModel in it. The switches and most buttons call the
 * model directly, while Share goes through the view because it has to open a sheet. The model
 * answers with signals, and small methods then copy its text, size, copy state and share
 * permission into the widgets. The model must exist before buildHeader, which reads and connects
 * to it, and the first showing calls wait until all widgets are made. Each time the page is shown,
 * the model is refreshed.
 */
#include "diagnostics-screen/LogViewerView.h"

#include "chrome/SettingsPalette.h"
#include "chrome/SettingsSwitch.h"
#include "chrome/ShareSheet.h"
#include "chrome/SymbolIcons.h"
#include "core/AppLog.h"
#include "diagnostics/LogViewerModel.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

constexpr int HeaderSpacing = 10;
constexpr int ButtonSpacing = 12;
constexpr int TextPadding = 8;

// The monospaced variant starts from the system's fixed font, the other from the application's
// usual widget font; only the point size is then replaced.
QFont logViewerFont(double pointSize, bool monospaced = false)
{
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QWidget().font();
    font.setPointSizeF(pointSize);
    return font;
}

QPushButton *logButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFont(logViewerFont(11.0));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

LogViewerView::LogViewerView(ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(new LogViewerModel(this))
{
    setObjectName(QStringLiteral("logViewer"));
    setWindowTitle(QStringLiteral("Logs"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("logDivider"));
    layout->addWidget(divider);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("logText"));
    m_text->setReadOnly(true);
    // Set after read-only mode, which brings its own interaction flags. These allow selection by
    // mouse and keyboard.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(logViewerFont(10.0, true));
    m_text->setFrameShape(QFrame::NoFrame);
    // The margin belongs to the document, so it scrolls with the text instead of framing the
    // viewport.
    m_text->document()->setDocumentMargin(TextPadding);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(m_text, 1);

    connect(m_model, &LogViewerModel::textChanged, this, &LogViewerView::showText);
    connect(m_model, &LogViewerModel::sizeLabelChanged, this, [this] { m_size->setText(m_model->sizeLabel()); });
    // Share depends on the model's canShare, which is asked again after a size change as well as
    // after a text change.
    connect(m_model, &LogViewerModel::sizeLabelChanged, this, &LogViewerView::updateShareEnabled);
    connect(m_model, &LogViewerModel::textChanged, this, &LogViewerView::updateShareEnabled);
    connect(m_model, &LogViewerModel::justCopiedChanged, this, &LogViewerView::showCopyState);
    // This closes a loop with the switch's toggled connection in buildHeader. It comes to rest
    // because setChecked emits toggled only when the value really changes.
    connect(m_model, &LogViewerModel::enabledChanged, this, [this] { m_logging->setChecked(m_model->enabled()); });
    connect(&m_theme, &ThemeStore::themeChanged, this, &LogViewerView::applyTheme);
    // Signals report later changes only, so the model's present state is shown once by hand.
    showText();
    showCopyState();
    updateShareEnabled();
    applyTheme();
}

QWidget *LogViewerView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setSpacing(HeaderSpacing);
    column->setContentsMargins(16, 12, 16, 12);

    auto *loggingRow = new QHBoxLayout;
    auto *icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("loggingIcon"));
    m_loggingLabel = new QLabel(QStringLiteral("Enable logging"), header);
    m_logging = new SettingsSwitch(header);
    m_logging->setObjectName(QStringLiteral("loggingSwitch"));
    m_logging->setCheckable(true);
    // Set before the connection, so showing the model's value does not call setLoggingEnabled. The
    // auto-refresh switch follows the same order.
    m_logging->setChecked(m_model->enabled());
    connect(m_logging, &QAbstractButton::toggled, m_model, &LogViewerModel::setLoggingEnabled);
    loggingRow->addWidget(icon);
    loggingRow->addWidget(m_loggingLabel);
    loggingRow->addStretch(1);
    loggingRow->addWidget(m_logging);
    column->addLayout(loggingRow);

    auto *refreshRow = new QHBoxLayout;
    m_autoRefreshLabel = new QLabel(QStringLiteral("Auto-refresh"), header);
    m_autoRefreshLabel->setFont(logViewerFont(10.0));
    m_autoRefresh = new SettingsSwitch(header);
    m_autoRefresh->setObjectName(QStringLiteral("autoRefreshSwitch"));
    m_autoRefresh->setCheckable(true);
    m_autoRefresh->setChecked(m_model->autoRefresh());
    connect(m_autoRefresh, &QAbstractButton::toggled, m_model, &LogViewerModel::setAutoRefresh);
    // Left blank here; the text arrives with the model's sizeLabelChanged signal.
    m_size = new QLabel(header);
    m_size->setObjectName(QStringLiteral("logSize"));
    m_size->setFont(logViewerFont(10.0));
    refreshRow->addWidget(m_autoRefreshLabel);
    refreshRow->addWidget(m_autoRefresh);
    refreshRow->addStretch(1);
    refreshRow->addWidget(m_size);
    column->addLayout(refreshRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(ButtonSpacing);
    m_refresh = logButton(QStringLiteral("Refresh"), QStringLiteral("logRefresh"), header);
    m_copy = logButton(QStringLiteral("Copy"), QStringLiteral("logCopy"), header);
    m_share = logButton(QStringLiteral("Share"), QStringLiteral("logShare"), header);
    m_clear = logButton(QStringLiteral("Clear"), QStringLiteral("logClear"), header);
    connect(m_refresh, &QPushButton::clicked, m_model, &LogViewerModel::refresh);
    connect(m_copy, &QPushButton::clicked, m_model, &LogViewerModel::copyLog);
    connect(m_share, &QPushButton::clicked, this, &LogViewerView::share);
    // No confirmation: the log is the app's own diagnostic record.
    connect(m_clear, &QPushButton::clicked, m_model, &LogViewerModel::clearLog);
    buttons->addWidget(m_refresh);
    buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_share);
    buttons->addWidget(m_clear);
    column->addLayout(buttons);
    return header;
}

void LogViewerView::showEvent(QShowEvent *event)
{
    // The base class handles the event first, then the refresh brings in what was logged while the
    // page was hidden.
    QWidget::showEvent(event);
    m_model->refresh();
}

void LogViewerView::showText()
{
    const QString text = m_model->text();
    // The notice for an empty log exists only in the view; the model's text stays empty. Replacing
    // the whole text also drops the reader's selection and scroll position.
    m_text->setPlainText(text.isEmpty() ? QString::fromLatin1(NoLogEntriesToday) : text);
    // New text brings the newest lines into view.
    m_text->moveCursor(QTextCursor::End);
    // Making the cursor visible may scroll only as far as needed, so the bar is then set to its
    // maximum to reach the very end.
    m_text->ensureCursorVisible();
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

void LogViewerView::showCopyState()
{
    // The label changes here, but the matching icon is chosen in applyTheme, which reads
    // justCopied again. Without that call the button could say "Copied" beside the old copy
    // symbol.
    const bool copied = m_model->justCopied();
    m_copy->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    applyTheme();
}

void LogViewerView::updateShareEnabled()
{
    m_share->setEnabled(m_model->canShare());
}

void LogViewerView::share()
{
    // Without a file nothing happens, and a sheet that is already up stays open.
    const std::optional<QString> file = m_model->shareLog();
    if (!file)
        return;
    // m_shareSheet is a QPointer and turns null when its sheet is deleted, so this test does not
    // meet a stale address after the user has closed one. Closing the old sheet first keeps a
    // single sheet up.
    if (m_shareSheet)
        m_shareSheet->close();
    m_shareSheet = ShareSheet::forFile(*file, QString(), m_theme, this);
    m_shareSheet->setAttribute(Qt::WA_DeleteOnClose);
    // open returns at once, unlike exec, so the sheet has to delete itself on closing through the
    // attribute set above.
    m_shareSheet->open();
}

// Uses the text, the size label and all four buttons, so it may run only after the constructor has
// made them.
void LogViewerView::applyTheme()
{
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    const QColor plain = Color::fromHex(palette.plain);
    const QColor secondary = settingsSecondaryColor(palette);
    // Lightness runs from 0 to 255 and is split at 128: a background of #202020 has 32 and gets
    // the dark text area, white has 255 and gets the white one.
    const bool dark = Color::fromHex(palette.background).lightness() < 128;
    const QColor textBackground = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white);
    const int iconSize = 16;
    // The icon is not a member, so it is looked up by the name given in buildHeader. Renaming it
    // in one place only would leave it without a picture.
    if (auto *icon = findChild<QLabel *>(QStringLiteral("loggingIcon")))
        icon->setPixmap(
            SymbolIcons::pixmap(QStringLiteral("doc.text.magnifyingglass"), accent, iconSize, devicePixelRatioF()));
    // The disabled rule matters for Share: a plain colour rule alone would keep the accent while
    // the button cannot be pressed.
    const auto setIcon = [&](QPushButton *button, const QString &symbol, const QColor &color) {
        button->setIcon(SymbolIcons::icon(symbol, color, iconSize));
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }"
                                             "QPushButton:disabled { color: %2; }")
                                  .arg(color.name(), secondary.name()));
    };
    const QColor destructive = Color::fromHex(palette.error);
    setIcon(m_refresh, QStringLiteral("arrow.clockwise"), accent);
    setIcon(m_copy, m_model->justCopied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), accent);
    setIcon(m_share, QStringLiteral("square.and.arrow.up"), accent);
    setIcon(m_clear, QStringLiteral("trash"), destructive);
    m_size->setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name()));
    m_text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color: %1; background: %2; }").arg(plain.name(), textBackground.name()));
}
