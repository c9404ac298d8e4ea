/*
 * Builds the settings page as one form and keeps its controls in step with the settings store and
 * the downloader. The sections are laid out once, in page order, from the constructor. After that
 * showAutocomplete refills the model picker and ends in showSettings, which copies the stored
 * values into the controls. A user's change travels the other way, from a control's signal to a
 * setter of the store, whose change signals lead back to showSettings. The memory, chip and disk
 * figures are read while the page is built and are not refreshed later.
 */
#include "ondevice-screen/EdgeSettingsView.h"

#include "chrome/SettingsForm.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsRow.h"
#include "chrome/SettingsSwitch.h"
#include "config/SettingsStore.h"
#include "ondevice-screen/EdgeDownloadView.h"
#include "ondevice-screen/EdgePageStyle.h"
#include "ondevice/DeviceFigures.h"
#include "ondevice/EdgeModelCatalog.h"
#include "ondevice/EdgeModelDownloader.h"
#include "ondevice/EdgeSettingsModel.h"
#include "ondevice/HuggingFaceClient.h"
#include "ondevice/ProcessorName.h"
#include "settings/SettingsDestinations.h"
#include "settings/SettingsView.h"
#include "theme/ThemeStore.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace EdgePageStyle;

namespace {

// Makes a row for reading, with the figure in the status text. It has no accessory and takes no
// focus, so the Tab key passes over it.
SettingsRow *figureRow(const char *symbol, const QString &title, const QString &value, const char *name)
{
    auto *row = new SettingsRow(QLatin1String(symbol), title);
    row->setObjectName(QLatin1String(name));
    row->setAccessory(SettingsRow::Accessory::none);
    row->setStatus(value);
    row->setStatusRole(QPalette::PlaceholderText);
    row->setFocusPolicy(Qt::NoFocus);
    return row;
}

// A switch with its title, and the note under it.
QWidget *featureRow(const QString &title, const QString &note, SettingsSwitch *toggle)
{
    auto *row = new QWidget;
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    auto *line = new QHBoxLayout;
    auto *name = new QLabel(title, row);
    // The title is read as markup so that it can hold a code tag; a literal < or & in a title has
    // to be escaped. The note goes through text(), which is plain, so its backticks show as typed.
    name->setTextFormat(Qt::RichText);
    name->setForegroundRole(QPalette::Text);
    line->addWidget(name, 1);
    toggle->setParent(row);
    line->addWidget(toggle);
    column->addLayout(line);
    column->addWidget(text(note, Caption2, QPalette::PlaceholderText, row));
    return row;
}

} // namespace

// The four references are kept without ownership, so their objects must outlive the page; m_model
// is a child and goes with it. The closing showAutocomplete call touches both switches, the picker
// and its section, so it has to come after the build functions that create them.
EdgeSettingsView::EdgeSettingsView(SettingsStore &settings, ThemeStore &theme, EdgeModelDownloader &downloader,
                                   HuggingFaceClient &client, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_theme(theme)
    , m_downloader(downloader)
    , m_client(client)
    , m_model(new EdgeSettingsModel(downloader, this))
{
    setObjectName(QStringLiteral("edgeSettingsView"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_form = new SettingsForm(this);
    page->addWidget(m_form);
    buildNotice(*m_form);
    buildDevice(*m_form);
    buildFeatures(*m_form);
    buildAutocomplete(*m_form);
    SettingsGroup *more = m_form->addSection({}, tr("Browse and download on-device models on a dedicated page."));
    m_downloadRow = new SettingsRow(QStringLiteral("square.and.arrow.down"), tr("Download models"));
    m_downloadRow->setObjectName(QStringLiteral("row:Download models"));
    more->addRow(m_downloadRow);
    connect(m_downloadRow, &QAbstractButton::clicked, this, &EdgeSettingsView::downloadModelsRequested);

    connect(&m_settings, &SettingsStore::autocompleteEnabledChanged, this, &EdgeSettingsView::showSettings);
    connect(&m_settings, &SettingsStore::autocompleteModelNameChanged, this, &EdgeSettingsView::showSettings);
    connect(&m_settings, &SettingsStore::uiWebOnDeviceChanged, this, &EdgeSettingsView::showSettings);
    connect(&m_downloader, &EdgeModelDownloader::installedIDsChanged, this, &EdgeSettingsView::showAutocomplete);
    showAutocomplete();
}

QWidget *EdgeSettingsView::page(SettingsPageContext &context, EdgeModelDownloader &downloader)
{
    // The constructor needs a client before there is a page to own it, so the client starts
    // without a parent and is handed to the page afterwards. It is then deleted together with the
    // page.
    auto *client = new HuggingFaceClient;
    auto *page = new EdgeSettingsView(context.settings, context.theme, downloader, *client);
    client->setParent(page);
    // The lambda keeps the address of the view and not of the context, which need not live until
    // the click. With the page as the connection's context object, the connection ends when the
    // page is destroyed.
    SettingsView *window = &context.view;
    connect(page, &EdgeSettingsView::downloadModelsRequested, page,
            [window, page] { window->push(page->makeDownloadPage(), tr("Download Models")); });
    return page;
}

EdgeDownloadView *EdgeSettingsView::makeDownloadPage() const
{
    // The new page has no parent yet, so the caller must take ownership. It is given this page's
    // model and client, so it should not outlive this page.
    return new EdgeDownloadView(*m_model, m_client);
}

QList<SettingsGroup *> EdgeSettingsView::sections() const
{
    return m_form->sections();
}

void EdgeSettingsView::buildNotice(SettingsForm &form)
{
    SettingsGroup *notice = form.addSection({}, {}, true);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("experimentalNotice"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 4, 12, 4);
    column->setSpacing(6);
    QWidget *title = label(QStringLiteral("exclamationmark.triangle.fill"), tr("Experimental"), orange, 1.0, box);
    // label() returns just the row, so the words are reached by searching it for labels. The
    // symbol is a QLabel too and is also made bold, which changes nothing in a pixmap.
    for (QLabel *words : title->findChildren<QLabel *>()) {
        QFont bold = words->font();
        bold.setBold(true);
        words->setFont(bold);
    }
    column->addWidget(title);
    column->addWidget(text(tr("All on-device features are off by default. Long generations can crash the app under "
                              "memory pressure. The cloud agent is the recommended path for shipping work."),
                           Caption, QPalette::PlaceholderText, box));
    notice->addRow(box);
}

void EdgeSettingsView::buildDevice(SettingsForm &form)
{
    SettingsGroup *device = form.addSection(tr("This device"));
    device->addRow(figureRow("memorychip", tr("Memory"), DeviceFigures::ramLabel(DeviceFigures::physicalMemoryBytes()),
                             "memoryRow"));
    device->addRow(figureRow("cpu", tr("Chip"), processorName(), "chipRow"));
    // A figure counts only when it is stored as an unsigned 64-bit number. A missing key gives an
    // invalid variant, and that, like a value of another type, reads as 0.
    const auto size = [](const QVariantMap &attributes, const char *key) {
        const QVariant value = attributes.value(QLatin1String(key));
        return value.typeId() == QMetaType::ULongLong ? value.toULongLong() : 0ull;
    };
    const quint64 free = size(DeviceFigures::fileSystemAttributes(), DeviceFigures::FreeSizeKey);
    const quint64 total = size(DeviceFigures::fileSystemAttributes(), DeviceFigures::SizeKey);
    device->addRow(figureRow("internaldrive", tr("Free storage"),
                             DeviceFigures::diskLabel(free) + tr(" of ") + DeviceFigures::diskLabel(total),
                             "storageRow"));
    auto *barRow = new QWidget;
    auto *line = new QHBoxLayout(barRow);
    line->setContentsMargins(12, 6, 12, 10);
    auto *bar = new QProgressBar(barRow);
    bar->setObjectName(QStringLiteral("diskUsedBar"));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    // Whole mebibytes keep the figures within the bar's int range.
    bar->setRange(0, int(total >> 20));
    // QProgressBar ignores a value outside its range, so the used bytes are capped at the total
    // first. For example, 256 GiB used of 512 GiB becomes 262144 of 524288, half the bar, whereas
    // the plain byte counts would not fit in an int.
    bar->setValue(int(std::min<quint64>(DeviceFigures::diskUsedBytes(), total) >> 20));
    m_diskBar = bar;
    styleDiskBar();
    line->addWidget(bar);
    device->addRow(barRow);
}

void EdgeSettingsView::buildFeatures(SettingsForm &form)
{
    SettingsGroup *features = form.addSection(tr("Features"));
    m_autocomplete = new SettingsSwitch;
    m_autocomplete->setObjectName(QStringLiteral("autocompleteSwitch"));
    m_autocomplete->setCheckable(true);
    features->addRow(featureRow(
        tr("Inline autocomplete"),
        tr("Suggests the next words as you type, using a small on-device model. Heats the computer and drains the "
           "battery noticeably — leave off unless you're plugged in. Relaunch after toggling."),
        m_autocomplete));
    m_uiWeb = new SettingsSwitch;
    m_uiWeb->setObjectName(QStringLiteral("uiWebSwitch"));
    m_uiWeb->setCheckable(true);
    features->addRow(featureRow(tr("Use on-device model for <code>ui web</code>"),
                                tr("Run `ui web` (spec → HTML page) through the on-device polish model instead of the "
                                   "cloud agent. Has crashed under memory pressure on long screens — keep specs simple "
                                   "if you enable this."),
                                m_uiWeb));
    // These connections are in place before showSettings first sets the switches, so a switch that
    // starts on sends the value just read back to the store. There is no endless loop, because
    // setChecked emits toggled only when the state really changes.
    connect(m_autocomplete, &QAbstractButton::toggled, &m_settings, &SettingsStore::setAutocompleteEnabled);
    connect(m_uiWeb, &QAbstractButton::toggled, &m_settings, &SettingsStore::setUiWebOnDevice);
}

void EdgeSettingsView::buildAutocomplete(SettingsForm &form)
{
    m_autocompleteSection = form.addSection(
        tr("Autocomplete"),
        tr("Which installed model powers inline autocomplete. The AGENT's on-device model is chosen on the main "
           "Settings page (pick the On-Device provider, then a downloaded model). Relaunch after changing."));
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    auto *title = new QLabel(tr("Autocomplete model"), row);
    title->setForegroundRole(QPalette::Text);
    line->addWidget(title, 1);
    m_picker = new QComboBox(row);
    m_picker->setObjectName(QStringLiteral("autocompletePicker"));
    line->addWidget(m_picker);
    m_autocompleteSection->addRow(row);
    // activated fires for a choice made by the user and not when code changes the index, so
    // refilling the list never overwrites the stored model. The name is taken from the item's
    // data, since the visible text is the entry's label.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { m_settings.setAutocompleteModelName(m_picker->itemData(index).toString()); });
}

void EdgeSettingsView::showAutocomplete()
{
    const QList<EdgeModelCatalog::Entry> installed = EdgeModelCatalog::installed();
    const bool shown = !installed.isEmpty();
    // The header and footer are looked up apart from the section and hidden with it, or they would
    // stay behind as loose text. Either lookup may give null.
    m_autocompleteSection->setVisible(shown);
    if (QLabel *header = m_form->headerOf(m_autocompleteSection))
        header->setVisible(shown);
    if (QLabel *footer = m_form->footerOf(m_autocompleteSection))
        footer->setVisible(shown);
    // Clearing and refilling moves the current index several times, and listeners should not see
    // those steps. The blocker inside showSettings restores the state it found, so the picker
    // stays quiet until this function returns.
    const QSignalBlocker quiet(m_picker);
    m_picker->clear();
    m_picker->addItem(tr("None — disable"), QString());
    for (const EdgeModelCatalog::Entry &entry : installed)
        m_picker->addItem(entry.label(), entry.name);
    // Clearing the list lost the selection, so the stored model is chosen again now that the
    // entries are back.
    showSettings();
}

void EdgeSettingsView::showSettings()
{
    m_autocomplete->setChecked(m_settings.autocompleteEnabled());
    m_uiWeb->setChecked(m_settings.uiWebOnDevice());
    const QSignalBlocker quiet(m_picker);
    const int index = m_picker->findData(m_settings.autocompleteModelName());
    if (index < 0) {
        // A stored name whose file is gone still shows, as it is.
        m_picker->addItem(m_settings.autocompleteModelName(), m_settings.autocompleteModelName());
        // With "None" and one installed model in the list, a stored name that matches neither is
        // appended as a third item and selected at index 2. It stays in the list until
        // showAutocomplete next clears it.
        m_picker->setCurrentIndex(m_picker->count() - 1);
    } else {
        m_picker->setCurrentIndex(index);
    }
    // The model can be changed only while autocomplete is on; the stored choice remains visible
    // when it is off.
    m_picker->setEnabled(m_settings.autocompleteEnabled());
}

void EdgeSettingsView::styleDiskBar()
{
    m_diskBar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                                            "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                                 .arg(palette().color(QPalette::Mid).name(), accent(this).name()));
}

// A palette change can arrive before buildDevice has made the bar, hence the check of the pointer.
void EdgeSettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The bar's colours are written into its style sheet: again in the new theme.
    if (event->type() == QEvent::PaletteChange && m_diskBar)
        styleDiskBar();
}

void EdgeSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Models may have come or gone while the page was hidden, so the downloader looks again before
    // the list is read. The direct call below refills the picker even if the refresh signals no
    // change.
    m_downloader.refreshInstalled();
    showAutocomplete();
}
