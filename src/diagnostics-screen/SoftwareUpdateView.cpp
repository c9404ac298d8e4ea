/*
 * Shows the update state of the app and its companion and offers a download where one is newer. A
 * check starts when the page is first shown or when the button is clicked; the model then emits
 * changed, and render redraws both rows, the download buttons and the check controls from the
 * model's statuses. The view keeps no copy of those statuses, so render can run at any time after
 * construction, also for a theme change. Download buttons ask the model for their address on each
 * click and hand it to m_openURL.
 */
#include "diagnostics-screen/SoftwareUpdateView.h"

#include "chrome/SettingsForm.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SymbolIcons.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using State = SoftwareUpdateModel::State;

const QColor updateOrange(0xff, 0x95, 0x00);
const QColor upToDateGreen(0x34, 0xc7, 0x59);
constexpr int IconColumn = 32;
constexpr int RowIconSize = 22;
constexpr int BadgeIconSize = 14;

// Plain text format keeps labels from reading markup in what they are given. A scale of 0.85 turns
// a 13 point font into 11.05 points.
QLabel *plainLabel(QWidget *parent, double scale = 1.0)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    if (scale != 1.0) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        label->setFont(font);
    }
    return label;
}

QProgressBar *spinner(QWidget *parent, int width)
{
    auto *bar = new QProgressBar(parent);
    // A range from 0 to 0 makes QProgressBar show a busy animation instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(width, 10);
    return bar;
}

} // namespace

SoftwareUpdateView::SoftwareUpdateView(ThemeStore &theme, SoftwareUpdateModel::Endpoints endpoints,
                                       SoftwareUpdateModel::CompanionPing ping, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(new SoftwareUpdateModel(SoftwareUpdateModel::installedAppVersion(), std::move(endpoints),
                                      std::move(ping), this))
    , m_openURL([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("softwareUpdateView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    outer->addWidget(form);

    SettingsGroup *app = form->addSection(
        tr("Desktop App"), tr("The app is distributed as a download. Tap \"Download\" to get the latest version and "
                              "replace the existing install."));
    // productRow fills the label and badge pointers of m_app; the download button is added to the
    // same Row separately. render uses them all without null checks.
    app->addRow(productRow(m_app, QStringLiteral("VantleAgent")));
    // The link is passed as a function, not as a value, because the page is built before the first
    // check has run.
    m_app.download = downloadButton([this] { return m_model->appDownloadURL(); });
    app->addRow(m_app.download);

    SettingsGroup *companion = form->addSection(
        tr("Desktop Companion"),
        tr("Download the latest companion for macOS, Windows, or Linux and replace the existing install."));
    companion->addRow(productRow(m_companion, QStringLiteral("Vantle Companion")));
    m_companion.download = downloadButton([this] { return m_model->companionDownloadURL(); });
    companion->addRow(m_companion.download);

    SettingsGroup *actions = form->addSection({});
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(12, 6, 12, 6);
    m_checkButton = new QPushButton(tr("Check for Updates"), line);
    m_checkButton->setObjectName(QStringLiteral("checkForUpdates"));
    m_checkButton->setFlat(true);
    m_checkButton->setCursor(Qt::PointingHandCursor);
    connect(m_checkButton, &QPushButton::clicked, m_model, &SoftwareUpdateModel::check);
    row->addWidget(m_checkButton);
    row->addStretch(1);
    m_checkSpinner = spinner(line, 40);
    m_checkSpinner->setObjectName(QStringLiteral("checkSpinner"));
    row->addWidget(m_checkSpinner);
    actions->addRow(line);

    connect(m_model, &SoftwareUpdateModel::changed, this, &SoftwareUpdateView::render);
    connect(&m_theme, &ThemeStore::themeChanged, this, &SoftwareUpdateView::render);
    // Must stay last: render touches both rows, both download buttons, the check button and its
    // spinner. It also hides what does not apply yet.
    render();
}

void SoftwareUpdateView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is set before the check and not cleared here, so coming back to the page does not
    // start another one. Later checks go through the button.
    if (!m_checkedOnShow) {
        m_checkedOnShow = true;
        m_model->check();
    }
}

// Returns the line for the form and hands its parts back through row, so that render can update
// them later. The line's widgets own each other as parent and child; row only points to them.
QWidget *SoftwareUpdateView::productRow(Row &row, const QString &title)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    row.icon = new QLabel(line);
    row.icon->setFixedWidth(IconColumn);
    row.icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(row.icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    row.title = plainLabel(line);
    row.title->setText(title);
    row.subtitle = plainLabel(line, 0.85);
    row.subtitle->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(row.title);
    texts->addWidget(row.subtitle);
    layout->addLayout(texts);
    layout->addStretch(1);

    row.badge = new QWidget(line);
    auto *badge = new QHBoxLayout(row.badge);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(4);
    row.badgeIcon = new QLabel(row.badge);
    row.badgeText = plainLabel(row.badge, 0.85);
    // The badge holds spinner, icon and text side by side, and renderBadge shows only the parts
    // its state needs.
    row.badgeSpinner = spinner(row.badge, 28);
    badge->addWidget(row.badgeSpinner);
    badge->addWidget(row.badgeIcon);
    badge->addWidget(row.badgeText);
    layout->addWidget(row.badge);
    return line;
}

QPushButton *SoftwareUpdateView::downloadButton(std::function<std::optional<QUrl>()> link)
{
    auto *button = new QPushButton;
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; }"));
    // The lambda owns the moved function, which therefore lives as long as the connection. Using
    // the view as context ends the connection if the view goes first.
    connect(button, &QPushButton::clicked, this, [this, link = std::move(link)] {
        // With no address the click does nothing.
        if (const std::optional<QUrl> url = link())
            m_openURL(*url);
    });
    return button;
}

// Maps one status to the badge. Checking shows the spinner alone, up to date and error an icon
// with a tooltip, an available update an icon with the word "Update", and other states leave the
// badge empty.
void SoftwareUpdateView::renderBadge(const Row &row, const SoftwareUpdateModel::Status &status)
{
    row.badgeSpinner->setVisible(status.state == State::checking);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    QString symbol;
    QColor colour;
    QString text;
    switch (status.state) {
    case State::upToDate:
        symbol = QStringLiteral("checkmark.circle.fill");
        colour = upToDateGreen;
        row.badge->setToolTip(tr("Up to date"));
        break;
    case State::updateAvailable:
        symbol = QStringLiteral("arrow.up.circle.fill");
        colour = updateOrange;
        text = tr("Update");
        // Each case sets the tooltip, if only to an empty one, because the badge is reused and
        // would otherwise keep the last error or "Up to date".
        row.badge->setToolTip(QString());
        break;
    case State::error:
        symbol = QStringLiteral("exclamationmark.triangle");
        // In this state status.text carries the reason. Escaping turns "a < b" into entities, and
        // the surrounding paragraph tag makes Qt read the tooltip as rich text, so the entities
        // appear as the original characters.
        colour = secondary;
        // The reason, as text even where it looks like markup.
        row.badge->setToolTip(QStringLiteral("<p>") + status.text.toHtmlEscaped() + QStringLiteral("</p>"));
        break;
    default:
        row.badge->setToolTip(QString());
        break;
    }
    // An empty symbol stands for "no icon". The old pixmap stays in the label then, but it is
    // hidden.
    row.badgeIcon->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        row.badgeIcon->setPixmap(SymbolIcons::pixmap(symbol, colour, BadgeIconSize, devicePixelRatioF()));
    row.badgeText->setVisible(!text.isEmpty());
    row.badgeText->setText(text);
    // The colour is unset in states without a symbol; that does not show, since the text is
    // visible only for an available update.
    QPalette textColour = row.badgeText->palette();
    textColour.setColor(QPalette::WindowText, colour);
    row.badgeText->setPalette(textColour);
}

void SoftwareUpdateView::render()
{
    const QColor accent = Color::fromHex(m_theme.palette().accent);
    const qreal ratio = devicePixelRatioF();
    m_app.icon->setPixmap(SymbolIcons::pixmap(QStringLiteral("macwindow"), accent, RowIconSize, ratio));
    m_companion.icon->setPixmap(SymbolIcons::pixmap(QStringLiteral("laptopcomputer"), accent, RowIconSize, ratio));
    m_app.subtitle->setText(tr("Current: ") + m_model->currentAppVersion());
    m_companion.subtitle->setText(m_model->companionSubtitle());
    renderBadge(m_app, m_model->appStatus());
    renderBadge(m_companion, m_model->companionStatus());

    const SoftwareUpdateModel::Status &app = m_model->appStatus();
    const SoftwareUpdateModel::Status &companion = m_model->companionStatus();
    // Built from the view's palette with one role changed, then shared by the three flat buttons.
    QPalette accentText = palette();
    accentText.setColor(QPalette::ButtonText, accent);
    const QIcon download = SymbolIcons::icon(QStringLiteral("arrow.down.circle.fill"), accent, 16);
    // Here status.text holds the version, so "1.4" gives a button ending in "v1.4". The text is
    // written in other states too, where it may be an error reason, but the button is hidden then.
    m_app.download->setVisible(app.state == State::updateAvailable);
    m_app.download->setText(tr("Download — v") + app.text);
    m_companion.download->setVisible(companion.state == State::updateAvailable);
    m_companion.download->setText(tr("Download v") + companion.text);
    for (QPushButton *button : {m_app.download, m_companion.download}) {
        button->setIcon(download);
        button->setPalette(accentText);
    }
    m_checkButton->setIcon(SymbolIcons::icon(QStringLiteral("arrow.triangle.2.circlepath"), accent, 16));
    m_checkButton->setPalette(accentText);
    // The button is off and the spinner on while a check runs, so a second one cannot be started
    // by clicking.
    m_checkButton->setEnabled(!m_model->checking());
    m_checkSpinner->setVisible(m_model->checking());
}
