/*
 * Builds the download page as one form with three sections, and builds it whole again when the
 * preset fetch returns or the palette changes. Between rebuilds, smaller updates come by signal:
 * the downloader's changes redraw the installed rows, and the model's changes refresh the custom
 * link section. Typed text and clicks go to the model first and come back through its changed
 * signal, so the model holds that state and the widgets mirror it. Showing the page starts the
 * fetch, which checks that the page still exists before touching it.
 */
#include "ondevice-screen/EdgeDownloadView.h"

#include "chrome/SettingsForm.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SymbolIcons.h"
#include "ondevice-screen/EdgeInstalledModelRow.h"
#include "ondevice-screen/EdgeModelCard.h"
#include "ondevice-screen/EdgePageStyle.h"
#include "ondevice/EdgeModelDownloader.h"
#include "ondevice/EdgeSettingsModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace EdgePageStyle;

EdgeDownloadView::EdgeDownloadView(EdgeSettingsModel &model, HuggingFaceClient &client, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_client(client)
    , m_page(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("edgeDownloadView"));
    m_page->setContentsMargins(0, 0, 0, 0);
    EdgeModelDownloader &downloader = m_model.downloader();
    // Connected before build() has made any widgets, so both slots return early while their
    // section's pointer is still null.
    connect(&downloader, &EdgeModelDownloader::installedIDsChanged, this, &EdgeDownloadView::showInstalled);
    connect(&downloader, &EdgeModelDownloader::customPresetsChanged, this, &EdgeDownloadView::showInstalled);
    connect(&m_model, &EdgeSettingsModel::changed, this, &EdgeDownloadView::showCustomURL);
    build();
}

void EdgeDownloadView::build()
{
    // Cleared here rather than in the timer, so a palette change that arrives after this point
    // queues another rebuild.
    m_rebuildQueued = false;
    // deleteLater() waits for the event loop, so the old form is hidden at once; otherwise both
    // forms would take up room in the page until then. The member pointers set below must all move
    // to the new form before the old one goes.
    if (m_form) {
        m_form->hide();
        m_form->deleteLater();
    }
    m_form = new SettingsForm(this);
    m_page->addWidget(m_form);
    // A child added to a page on screen would only show on the next pass.
    m_form->setVisible(isVisible());

    SettingsGroup *models = m_form->addSection(
        tr("Download a model"),
        tr("Every model that fits this device. Tap a model name to open its Hugging Face page — needed to accept a "
           "license-gated model's terms before downloading."),
        true);
    // cards() searches this box only, so after a rebuild it finds the new cards and not those
    // still waiting for deletion in the old form.
    m_cardsBox = new QWidget;
    auto *cards = new QVBoxLayout(m_cardsBox);
    cards->setContentsMargins(0, 4, 0, 8);
    cards->setSpacing(12);
    models->addRow(m_cardsBox);
    buildCards(cards);

    m_installed = m_form->addSection(tr("Installed models"),
                                     tr("These are the .gguf / .task files in Documents/models. Removing one deletes "
                                        "the file from disk; you can re-download any time."));
    if (QLabel *header = m_form->headerOf(m_installed)) {
        auto *line = new QHBoxLayout(header);
        line->setContentsMargins(0, 0, 12, 0);
        line->addStretch(1);
        m_installedCount = text({}, Caption2, QPalette::PlaceholderText, header);
        m_installedCount->setObjectName(QStringLiteral("installedCount"));
        m_installedCount->setWordWrap(false);
        line->addWidget(m_installedCount);
    }
    // The section starts empty; the signals report only later changes, so the rows are filled in
    // by hand once the count label exists.
    showInstalled();

    SettingsGroup *custom = m_form->addSection({}, {}, true);
    auto *box = new QWidget;
    buildCustomURL(new QVBoxLayout(box));
    custom->addRow(box);
    showCustomURL();
}

void EdgeDownloadView::buildCards(QVBoxLayout *column)
{
    const QList<EdgeModelPreset> presets = EdgeModelDownloader::allPresets();
    if (presets.isEmpty()) {
        column->addWidget(text(tr("No catalog models fit this device, or all of them are already installed. Use the "
                                  "Custom URL section below to add anything else."),
                               Caption, QPalette::PlaceholderText, m_cardsBox));
        return;
    }
    for (const EdgeModelPreset &preset : presets)
        column->addWidget(new EdgeModelCard(preset, m_model.downloader(), m_client, m_cardsBox));
}

// Makes the widgets and wires them to the model, but sets no state: build() calls showCustomURL()
// right after to fill in the text, the error and whether the section is open.
void EdgeDownloadView::buildCustomURL(QVBoxLayout *column)
{
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(6);
    m_customToggle = new QToolButton;
    m_customToggle->setObjectName(QStringLiteral("customURLToggle"));
    m_customToggle->setText(tr("Custom URL"));
    m_customToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_customToggle->setAutoRaise(true);
    m_customToggle->setCheckable(true);
    m_customToggle->setCursor(Qt::PointingHandCursor);
    m_customToggle->setIcon(SymbolIcons::icon(QStringLiteral("link"), accent(this), 16));
    QFont medium = m_customToggle->font();
    medium.setPointSizeF(medium.pointSizeF() * Subheadline);
    medium.setWeight(QFont::Medium);
    m_customToggle->setFont(medium);
    column->addWidget(m_customToggle, 0, Qt::AlignLeft);
    connect(m_customToggle, &QToolButton::toggled, &m_model, &EdgeSettingsModel::setShowCustomURL);

    m_customBody = new QWidget;
    auto *body = new QVBoxLayout(m_customBody);
    body->setContentsMargins(0, 4, 0, 0);
    body->setSpacing(6);
    body->addWidget(text(tr("Paste any direct download link to a `.gguf` or `.task` file (typically a Hugging Face "
                            "`resolve/main/…` URL). VantleAgent doesn't verify the license or the file — you do."),
                         Caption2, QPalette::PlaceholderText, m_customBody));
    m_customField = new QLineEdit(m_customBody);
    m_customField->setObjectName(QStringLiteral("customURLField"));
    m_customField->setPlaceholderText(QStringLiteral("https://huggingface.co/…/model.gguf"));
    m_customField->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhUrlCharactersOnly);
    body->addWidget(m_customField);
    // textEdited fires for the user's typing but not for setText(), so showCustomURL() can write
    // the field without sending the text back to the model.
    connect(m_customField, &QLineEdit::textEdited, &m_model, &EdgeSettingsModel::setCustomURLString);
    // Return takes the same path as the button but is not held back by its enabled state, so the
    // model can be asked to validate text for which canSubmit() is false.
    connect(m_customField, &QLineEdit::returnPressed, &m_model, &EdgeSettingsModel::validateCustomURL);
    m_customError = tinted({}, Caption2, red, m_customBody);
    m_customError->setObjectName(QStringLiteral("customURLError"));
    body->addWidget(m_customError);
    m_customButton = new QPushButton(tr("Download from URL"), m_customBody);
    m_customButton->setObjectName(QStringLiteral("customURLDownload"));
    m_customButton->setIcon(SymbolIcons::icon(QStringLiteral("link.badge.plus"), Qt::white, 16));
    m_customButton->setCursor(Qt::PointingHandCursor);
    // The disabled background is the same blue at alpha 90 of 255, about 35%; it needs the HexArgb
    // form because the plain name() drops the alpha.
    m_customButton->setStyleSheet(
        QStringLiteral("QPushButton { padding: 10px 12px; border-radius: 8px; color: white; "
                       "background: %1; border: none; font-weight: 600; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(blue.name(), QColor(blue.red(), blue.green(), blue.blue(), 90).name(QColor::HexArgb)));
    body->addWidget(m_customButton);
    connect(m_customButton, &QPushButton::clicked, &m_model, &EdgeSettingsModel::validateCustomURL);
    column->addWidget(m_customBody);
}

void EdgeDownloadView::showCustomURL()
{
    if (!m_customBody)
        return;
    const bool open = m_model.showCustomURL();
    // A change here emits toggled and hands the model the value just read from it. The exchange
    // ends there, since setting the same state again emits nothing.
    m_customToggle->setChecked(open);
    m_customBody->setVisible(open);
    // Written only when it differs: this also runs after the user's own keystrokes, and setText()
    // would throw the cursor to the end of the field.
    if (m_customField->text() != m_model.customURLString())
        m_customField->setText(m_model.customURLString());
    const std::optional<QString> error = m_model.customURLError();
    m_customError->setText(error.value_or(QString()));
    m_customError->setVisible(error.has_value());
    m_customButton->setEnabled(m_model.canSubmit());
}

void EdgeDownloadView::showInstalled()
{
    if (!m_installed)
        return;
    // Hidden at once and deleted later, because a row's own remove button may have led here and
    // its click handler must be able to finish first.
    for (QWidget *row : m_installed->rows()) {
        row->hide();
        row->deleteLater();
    }
    const QStringList ids = m_model.downloader().installedIDs();
    // Three files read "3 on device"; with none the label is blank and the placeholder row below
    // speaks instead.
    m_installedCount->setText(ids.isEmpty() ? QString() : QString::number(ids.size()) + tr(" on device"));
    if (ids.isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("noModelsInstalled"));
        auto *line = new QHBoxLayout(empty);
        line->setContentsMargins(12, 10, 12, 10);
        line->addWidget(label(QStringLiteral("tray"), tr("No models installed yet."), secondary(this), Caption, empty));
        m_installed->addRow(empty);
        return;
    }
    for (const QString &id : ids)
        m_installed->addRow(new EdgeInstalledModelRow(id, m_model.downloader()));
}

// The pointers hold only until the next build(), which replaces every card; don't keep them across
// a return to the event loop.
QList<EdgeModelCard *> EdgeDownloadView::cards() const
{
    return m_cardsBox ? m_cardsBox->findChildren<EdgeModelCard *>(QString(), Qt::FindDirectChildrenOnly)
                      : QList<EdgeModelCard *>{};
}

// Gives nullptr when no card on the page has this preset id.
EdgeModelCard *EdgeDownloadView::card(const QString &id) const
{
    for (EdgeModelCard *card : cards()) {
        if (card->preset().id == id)
            return card;
    }
    return nullptr;
}

void EdgeDownloadView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

// Starts the fetch and returns without waiting for it; isRefreshed() stays false until the rebuild
// at the end is done.
void EdgeDownloadView::refresh()
{
    m_refreshed = false;
    const QPointer<EdgeDownloadView> self(this);
    // The pointer is passed as a parameter, not captured: a coroutine copies its parameters into
    // its own frame, while captures would die with this temporary lambda at the first suspension.
    // The view can be destroyed during the wait, so the pointer is checked before use.
    [](QPointer<EdgeDownloadView> self) -> QCoro::Task<> {
        co_await EdgeModelDownloader::fetchRemotePresets();
        if (!self)
            co_return;
        // Comes before build(), so the new cards and rows are made from the fresh list of
        // installed files.
        self->m_model.downloader().refreshInstalled();
        // The catalog may have changed: cards anew.
        self->build();
        self->m_refreshed = true;
    }(self);
}

void EdgeDownloadView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are drawn into the cards and buttons: build them again in the new ones.
    if (event->type() == QEvent::PaletteChange && !m_rebuildQueued) {
        // Several palette events in a row lead to one rebuild on the next turn of the event loop.
        // The timer is tied to this view and is dropped if the view is destroyed first.
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, &EdgeDownloadView::build);
    }
}
