/*
 * Shows one catalog model, from its fixed facts to its live repository details and the one action
 * that fits its download state. The constructor builds every part once, including the widgets for
 * all four states; after that showDetails() refills the live rows on the client's signals, and
 * showAction() switches widgets on the downloader's. The card keeps no download state of its own:
 * both methods read the shared objects afresh each time. Metadata is requested when the card is
 * shown and arrives through those same signals.
 */
#include "ondevice-screen/EdgeModelCard.h"

#include "chrome/ClearLayout.h"
#include "chrome/SymbolIcons.h"
#include "ondevice-screen/EdgePageStyle.h"
#include "ondevice/DeviceFigures.h"
#include "ondevice/EdgeModelDownloader.h"
#include "ondevice/EdgeModelFormat.h"
#include "ondevice/HuggingFaceClient.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace EdgePageStyle;

// Scales from the widget's current font, so repeated calls on one widget multiply. The weight is
// set as well, and falls back to normal when not given. The font must be sized in points, as
// pointSizeF() is -1 for one sized in pixels.
QFont scaled(const QWidget *widget, double scale, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    return font;
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// A prominent button is filled with the tint and has white text and icon; otherwise the tint
// colours the text and icon on a transparent background.
QPushButton *cardButton(const QString &symbolName, const QString &text, const QColor &tint, bool prominent,
                        int verticalPadding, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(scaled(button, Subheadline, QFont::DemiBold));
    const QColor foreground = prominent ? QColor(Qt::white) : tint;
    button->setIcon(SymbolIcons::icon(symbolName, foreground, 16));
    // The number fills %1 and the five strings then fill %2 to %6 in order, so a new placeholder
    // must keep both orders in step. Translucent colours use HexArgb, since the plain name()
    // leaves out the alpha.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: %1px 12px; border-radius: 8px; color: %2; "
                                         "background: %3; border: 1px solid %4; }"
                                         "QPushButton:disabled { color: %5; background: %6; }")
                              .arg(verticalPadding)
                              .arg(foreground.name(QColor::HexArgb), prominent ? tint.name() : u"transparent"_qs,
                                   withAlpha(tint, 0.5).name(QColor::HexArgb),
                                   withAlpha(foreground, 0.5).name(QColor::HexArgb),
                                   withAlpha(tint, 0.35).name(QColor::HexArgb)));
    return button;
}

// Any runtime other than liteRTLM reads as llama.cpp, so a new enum value needs its own case here.
QString runtimeText(EdgeModelPreset::Runtime runtime)
{
    return runtime == EdgeModelPreset::Runtime::liteRTLM ? QStringLiteral("LiteRT-LM")
                                                         : QStringLiteral("llama.cpp (CPU)");
}

QString gatedText(const HuggingFaceGated &gated)
{
    // There is no default case, so a compiler with switch warnings on points out a newly added
    // kind. The other kind shows its own text unchanged.
    switch (gated.kind) {
    case HuggingFaceGated::Kind::automatic:
        return QStringLiteral("auto-accept license");
    case HuggingFaceGated::Kind::manual:
        return QStringLiteral("manual approval");
    case HuggingFaceGated::Kind::other:
        return gated.text;
    case HuggingFaceGated::Kind::none:
        break;
    }
    return {};
}

// Replaces whatever path the base URL has; a repo "a/b" becomes the path "/a/b". The leading slash
// is required, because a URL with a host is invalid with a relative path.
QUrl huggingFacePage(const QString &repo)
{
    QUrl url = HuggingFaceClient::baseURL();
    url.setPath(u'/' + repo);
    return url;
}

} // namespace

// The build calls run in the order the parts appear from top to bottom. The preset is copied, but
// the downloader and client are kept by reference and must outlive the card. m_repo is empty when
// repoID() finds no repository in the preset's URL, and then the card has no live details and no
// repository link.
EdgeModelCard::EdgeModelCard(const EdgeModelPreset &preset, EdgeModelDownloader &downloader, HuggingFaceClient &client,
                             QWidget *parent)
    : QFrame(parent)
    , m_preset(preset)
    , m_downloader(downloader)
    , m_client(client)
    , m_repo(HuggingFaceClient::repoID(preset.url))
{
    setObjectName(u"modelCard:"_qs + preset.id);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(10);
    buildHeader(m_column);
    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("liveDetails"));
    new QVBoxLayout(m_details);
    m_details->layout()->setContentsMargins(0, 0, 0, 0);
    m_details->layout()->setSpacing(6);
    m_column->addWidget(m_details);

    // Measured once, when the card is built; space freed later shows only after the card is made
    // anew.
    if (!DeviceFigures::hasFreeSpace(preset.downloadBytes()))
        m_column->addWidget(label(QStringLiteral("exclamationmark.triangle.fill"),
                                  tr("Not enough free storage on this device."), orange, Caption, this));
    // A minimum of 0 means that no requirement is stated. This is a warning only: too little
    // memory does not disable the download button.
    if (preset.minRAMBytes != 0 && DeviceFigures::physicalMemoryBytes() < preset.minRAMBytes)
        m_column->addWidget(label(QStringLiteral("memorychip"),
                                  u"Heads up: needs ~"_qs + DeviceFigures::ramLabel(preset.minRAMBytes)
                                      + u" of memory — may be slow or crash on this device."_qs,
                                  secondary(this), Caption, this));
    buildActions(m_column);

    // Connected after buildActions(), because showAction() uses the widgets made there. The
    // signals are not filtered by model, so a change for another one redraws this card too.
    connect(&m_client, &HuggingFaceClient::cacheChanged, this, &EdgeModelCard::showDetails);
    connect(&m_client, &HuggingFaceClient::loadingReposChanged, this, &EdgeModelCard::showDetails);
    connect(&m_client, &HuggingFaceClient::errorsChanged, this, &EdgeModelCard::showDetails);
    connect(&m_downloader, &EdgeModelDownloader::progressChanged, this, &EdgeModelCard::showAction);
    connect(&m_downloader, &EdgeModelDownloader::installedIDsChanged, this, &EdgeModelCard::showAction);
    connect(&m_downloader, &EdgeModelDownloader::resumeDataChanged, this, &EdgeModelCard::showAction);
    // Signals report only later changes, so both parts are drawn once from the present state;
    // without this all four action widgets would show together.
    showDetails();
    showAction();
}

// The preset's own link comes first, then the repository page. With neither, the title stays a
// plain name without a mark, tooltip or click handler.
std::optional<QUrl> EdgeModelCard::titleLink() const
{
    if (m_preset.learnMoreURL)
        return m_preset.learnMoreURL;
    if (m_repo)
        return huggingFacePage(*m_repo);
    return std::nullopt;
}

void EdgeModelCard::buildHeader(QVBoxLayout *column)
{
    QWidget *badge = label(m_preset.badgeIcon, m_preset.badge, withAlpha(accent(this), 0.85), Caption, this);
    // label() gives back a widget that holds its text in child labels, so the weight is set on
    // those; the factor 1.0 keeps their size.
    for (QLabel *text : badge->findChildren<QLabel *>())
        text->setFont(scaled(text, 1.0, QFont::DemiBold));
    column->addWidget(badge);

    const std::optional<QUrl> link = titleLink();
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    auto *title = new QToolButton(this);
    title->setObjectName(QStringLiteral("modelTitle"));
    title->setText(m_preset.displayName);
    title->setFont(scaled(title, Title3, QFont::DemiBold));
    title->setAutoRaise(true);
    title->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    titleLine->addWidget(title);
    if (link) {
        auto *mark = new QToolButton(this);
        mark->setAutoRaise(true);
        mark->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        mark->setIcon(SymbolIcons::icon(QStringLiteral("arrow.up.right.square"), blue, 14));
        // The name and the arrow open the same page. The URL is copied into each handler, since
        // link is gone once this method returns.
        for (QToolButton *button : {title, mark}) {
            button->setCursor(Qt::PointingHandCursor);
            button->setToolTip(link->toString());
            connect(button, &QToolButton::clicked, this, [url = *link] { QDesktopServices::openUrl(url); });
        }
        titleLine->addWidget(mark);
    }
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    if (!m_preset.blurb.isEmpty())
        column->addWidget(text(m_preset.blurb, Footnote, QPalette::PlaceholderText, this));

    column->addWidget(factRow(QStringLiteral("icloud.and.arrow.down"), tr("Download size"),
                              EdgeModelFormat::sizeLabel(m_preset.approxBytes), this));
    // Left out when the minimum is 0, to match the memory warning in the constructor.
    if (m_preset.minRAMBytes != 0)
        column->addWidget(factRow(QStringLiteral("memorychip"), tr("Memory needed"),
                                  DeviceFigures::ramLabel(m_preset.minRAMBytes), this));
    column->addWidget(factRow(QStringLiteral("shippingbox"), tr("Runtime"), runtimeText(m_preset.runtime), this));
    if (m_preset.requiresHFToken)
        column->addWidget(label(QStringLiteral("lock.fill"),
                                tr("License-gated — tap the model name above to open Hugging Face and accept the "
                                   "terms, and set your HF token first."),
                                orange, Caption, this));

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    auto *source = new QHBoxLayout;
    source->setSpacing(6);
    QLabel *from = text(tr("Hugging Face"), Caption, QPalette::PlaceholderText, this);
    from->setFont(scaled(from, 1.0, QFont::DemiBold));
    from->setWordWrap(false);
    source->addWidget(symbol(QStringLiteral("globe"), secondary(this), from->fontMetrics().height(), this));
    source->addWidget(from);
    source->addStretch(1);
    if (m_repo) {
        auto *repo = new QLabel(this);
        repo->setObjectName(QStringLiteral("repoLink"));
        repo->setTextFormat(Qt::RichText);
        // Both parts go into rich text and are HTML-escaped, so a character such as "&" or "<" in
        // the repository name cannot break the markup; the address is percent-encoded first.
        repo->setText(
            QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(huggingFacePage(*m_repo).toString(QUrl::FullyEncoded).toHtmlEscaped(), m_repo->toHtmlEscaped()));
        repo->setFont(scaled(repo, Caption));
        repo->setOpenExternalLinks(true);
        source->addWidget(repo);
    }
    column->addLayout(source);
}

// Makes the widgets for all four states next to each other in the column and leaves them to
// showAction(), which keeps one visible.
void EdgeModelCard::buildActions(QVBoxLayout *column)
{
    const QColor tint = accent(this);
    m_installed = label(QStringLiteral("checkmark.circle.fill"), tr("Installed"), tint, Subheadline, this);
    m_installed->setObjectName(QStringLiteral("installedLabel"));
    for (QLabel *text : m_installed->findChildren<QLabel *>())
        text->setFont(scaled(text, 1.0, QFont::DemiBold));
    column->addWidget(m_installed);

    m_downloading = new QWidget(this);
    auto *downloading = new QVBoxLayout(m_downloading);
    downloading->setContentsMargins(0, 0, 0, 0);
    downloading->setSpacing(4);
    m_bar = new QProgressBar(m_downloading);
    // A thousand steps let the bar move by tenths of a percent, finer than the whole percents in
    // the text below it.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                                        "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                             .arg(withAlpha(secondary(this), 0.3).name(QColor::HexArgb), tint.name()));
    downloading->addWidget(m_bar);
    m_percent = text({}, Caption2, QPalette::PlaceholderText, m_downloading);
    m_percent->setObjectName(QStringLiteral("downloadPercent"));
    downloading->addWidget(m_percent);
    m_cancel = cardButton(QStringLiteral("xmark"), tr("Cancel download"), QColor(Qt::gray), false, 10, "cancelDownload",
                          m_downloading);
    downloading->addWidget(m_cancel);
    column->addWidget(m_downloading);
    // Despite its caption the button pauses: if resume data remains, the card next offers to
    // resume or to discard it.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_downloader.pause(m_preset.id); });

    m_paused = new QWidget(this);
    auto *paused = new QVBoxLayout(m_paused);
    paused->setContentsMargins(0, 0, 0, 0);
    paused->setSpacing(6);
    m_resume = cardButton(QStringLiteral("play.circle.fill"), tr("Resume download"), tint, true, 12, "resumeDownload",
                          m_paused);
    paused->addWidget(m_resume);
    m_discard = cardButton(QStringLiteral("trash.slash"), tr("Discard partial download"), QColor(Qt::gray), false, 4,
                           "discardDownload", m_paused);
    // cardButton() has already scaled this font by Subheadline, so dividing by it leaves the plain
    // Caption size. The default weight also takes away the semi-bold.
    m_discard->setFont(scaled(m_discard, Caption / Subheadline));
    paused->addWidget(m_discard);
    column->addWidget(m_paused);
    // Resuming goes through the same start() call as a first download; the card passes no sign of
    // which one it is.
    connect(m_resume, &QPushButton::clicked, this, [this] { m_downloader.start(m_preset); });
    connect(m_discard, &QPushButton::clicked, this, [this] { m_downloader.discardResumeData(m_preset.id); });

    m_download = cardButton(QStringLiteral("arrow.down.circle.fill"),
                            tr("Download") + u"  "_qs + EdgeModelFormat::sizeLabel(m_preset.approxBytes), tint, true,
                            12, "downloadModel", this);
    // Uses the same check as the storage warning, so the two agree when the card is built. It is
    // not repeated afterwards, and the resume button has no such check.
    m_download->setEnabled(DeviceFigures::hasFreeSpace(m_preset.downloadBytes()));
    column->addWidget(m_download);
    connect(m_download, &QPushButton::clicked, this, [this] { m_downloader.start(m_preset); });
}

// The order settles overlaps: an installed model counts as installed even if progress or resume
// data is still listed for it, and a running download hides its resume data.
EdgeModelCard::Action EdgeModelCard::action() const
{
    if (m_downloader.installedIDs().contains(m_preset.id))
        return Action::installed;
    if (m_downloader.progress().contains(m_preset.id))
        return Action::downloading;
    if (m_downloader.hasResumeData(m_preset.id))
        return Action::paused;
    return Action::download;
}

void EdgeModelCard::showAction()
{
    const Action now = action();
    m_installed->setVisible(now == Action::installed);
    m_downloading->setVisible(now == Action::downloading);
    m_paused->setVisible(now == Action::paused);
    m_download->setVisible(now == Action::download);
    if (now == Action::downloading) {
        // Clamped so that an out-of-range figure cannot leave the bar's range. Both conversions
        // round down: 0.4567 sets the bar to 456 and the text to "45%", and 100% appears only at
        // the very end.
        const double fraction = std::clamp(m_downloader.progress().value(m_preset.id), 0.0, 1.0);
        m_bar->setValue(int(fraction * 1000));
        m_percent->setText(QString::number(int(fraction * 100)) + u'%');
    }
}

// Rebuilds the rows from the first state that applies: loading, cached details, error, then no
// repository. A reload therefore hides older details for a while, and cached details win over a
// recorded error.
void EdgeModelCard::showDetails()
{
    QLayout *box = m_details->layout();
    // Emptied first, or each signal would add another set of rows below the last.
    clearLayout(box);
    if (m_repo && m_client.loadingRepos().contains(*m_repo)) {
        box->addWidget(text(tr("Loading live details…"), Caption2, QPalette::PlaceholderText, m_details));
    } else if (m_repo && m_client.cache().contains(*m_repo)) {
        const HuggingFaceModelInfo info = m_client.cache().value(*m_repo);
        // Each field is optional and a missing one gets no row; a count that is present but zero
        // still does.
        if (info.downloads)
            box->addWidget(factRow(QStringLiteral("arrow.down.to.line"), tr("Downloads (30d)"),
                                   EdgeModelFormat::countLabel(*info.downloads), m_details));
        if (info.likes)
            box->addWidget(factRow(QStringLiteral("heart.fill"), tr("Likes"), EdgeModelFormat::countLabel(*info.likes),
                                   m_details));
        if (info.lastModified)
            box->addWidget(factRow(QStringLiteral("calendar"), tr("Last updated"),
                                   EdgeModelFormat::relativeDate(*info.lastModified), m_details));
        if (info.pipelineTag)
            box->addWidget(factRow(QStringLiteral("tag"), tr("Pipeline"), *info.pipelineTag, m_details));
        if (info.library_name)
            box->addWidget(factRow(QStringLiteral("shippingbox.fill"), tr("Library"), *info.library_name, m_details));
        if (info.gated && info.gated->kind != HuggingFaceGated::Kind::none)
            box->addWidget(factRow(QStringLiteral("lock.fill"), tr("Gated"), gatedText(*info.gated), m_details));
    } else if (m_repo && m_client.errors().contains(*m_repo)) {
        QLabel *error = tinted(m_client.errors().value(*m_repo), Caption2, red, m_details);
        error->setObjectName(QStringLiteral("liveDetailsError"));
        box->addWidget(error);
    } else if (!m_repo) {
        box->addWidget(text(tr("Custom host — no live HF metadata."), Caption2, QPalette::PlaceholderText, m_details));
    }
    // The box is empty when the repository has no state yet or its details hold none of these
    // fields. Hiding it then also removes the column spacing around it.
    m_details->setVisible(box->count() > 0);
}

void EdgeModelCard::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Asked for on every show, not in the constructor, so a card that never appears makes no
    // request. The call returns nothing to use here; showDetails() picks up the outcome from the
    // client.
    if (m_repo)
        m_client.fetchModelInfo(*m_repo);
}

void EdgeModelCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel is taken off each side because the 1-pixel pen is centred on the path: at a
    // width of 100 the path runs from 0.5 to 99.5 and the line fills 0 to 100 without being cut
    // off. The colours are read at each paint, so frame and background follow the palette without
    // a rebuild.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(shape, palette().color(QPalette::Base));
    painter.setPen(QPen(withAlpha(accent(this), 0.25), 1));
    painter.drawPath(shape);
}
