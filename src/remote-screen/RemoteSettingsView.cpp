/*
 * Builds and refreshes a settings page for reaching a laptop, either through a relay account or
 * through a direct tunnel address. The build methods create the widgets once, and redraw then
 * copies the model's state into them and decides which sections show. User input goes the other
 * way, from the widgets to the model, whose changed signal brings control back to redraw. Progress
 * signals from the sync object take a shorter path that updates just the progress row. Since
 * redraw uses pointers set in the build methods, these have to run before it.
 */
#include "remote-screen/RemoteSettingsView.h"

#include "chrome/DetachAndDeleteLater.h"
#include "chrome/SecretField.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsSwitch.h"
#include "chrome/ShowText.h"
#include "chrome/SymbolIcons.h"
#include "config/RelaySession.h"
#include "config/SettingsTable.h"
#include "remote/RemoteSettingsModel.h"
#include "remote/RemoteSync.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Fixed colours shared by the status icon, the selected laptop, the progress icon, the error notes
// and the destructive buttons. They do not come from the palette, so they stay the same when the
// theme changes.
const QColor Green(0x34, 0xc7, 0x59);
const QColor Orange(0xff, 0x95, 0x00);
const QColor Red(0xff, 0x3b, 0x30);

// Returns an empty row and hands its layout back through the reference, typed as QBoxLayout so
// that one variable serves both directions. The row is not yet part of a section; the caller still
// has to pass it to addRow.
QWidget *rowWidget(QWidget *parent, QBoxLayout *&layout, bool vertical = false)
{
    auto *row = new QWidget(parent);
    if (vertical)
        layout = new QVBoxLayout(row);
    else
        layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 14, 8);
    return row;
}

// The symbol is not drawn here but stored as a dynamic property. The loop at the end of redraw
// finds buttons by that property and gives them their icon and style, so a button without it keeps
// its plain look.
QPushButton *pageButton(const QString &text, const QString &symbol, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setProperty("symbol", symbol);
    button->setFlat(true);
    // Inside a dialog a QPushButton is auto-default, and Enter in a text field could press it.
    // Turning this off keeps typing in the form from triggering an action.
    button->setAutoDefault(false);
    return button;
}

QLineEdit *formField(const QString &placeholder, const QString &objectName, QWidget *parent, bool monospaced)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    // The hints guide input methods such as on-screen keyboards, so that addresses are not
    // capitalised or completed. They do not validate the text.
    field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhUrlCharactersOnly);
    if (monospaced)
        field->setFont(SettingsFormSection::monospacedFont(1.0));
    return field;
}

// The widget is first created with the section as its parent and moved into the new row here, so
// from then on the row owns it and deletes it.
QWidget *inRow(QWidget *widget, QWidget *parent)
{
    QBoxLayout *layout = nullptr;
    QWidget *row = rowWidget(parent, layout);
    widget->setParent(row);
    layout->addWidget(widget);
    return row;
}

// The note starts empty. The refresh methods fill it from an optional error text and hide it when
// there is none.
QLabel *colouredNote(const QString &objectName, const QColor &colour, QWidget *parent)
{
    auto *label = SettingsFormSection::noteLabel(QString(), parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    SettingsFormSection::setTextColor(label, colour);
    return label;
}

} // namespace

// The widgets are built first, then the signals are connected, and the closing redraw fills in the
// first state. Moving redraw ahead of a build method would make it use null widget pointers.
RemoteSettingsView::RemoteSettingsView(RemoteSync &sync, QWidget *parent)
    : SettingsForm(parent)
    , m_sync(sync)
    , m_model(new RemoteSettingsModel(sync, this))
{
    setObjectName(QStringLiteral("remoteSettingsView"));
    buildStatus();
    buildActiveConnection();
    buildSimulator();
    buildDirectForm();
    buildHostList();
    buildSignInForm();
    buildMethodPicker();

    connect(m_model, &RemoteSettingsModel::changed, this, &RemoteSettingsView::redraw);
    // The list takes pointers to member functions, so each signal in it must have the same
    // signature. They lead to showProgress rather than redraw, so a running sync does not rebuild
    // the device list and the laptop rows at each step.
    for (auto signal : {&RemoteSync::pendingChanged, &RemoteSync::lastPassEndedChanged,
                        &RemoteSync::lastPassPushedChanged, &RemoteSync::lastPassPulledChanged,
                        &RemoteSync::lastErrorChanged})
        connect(&m_sync, signal, this, &RemoteSettingsView::showProgress);
    redraw();
}

// The icons are pixmaps painted in a given colour and the button style sheets contain colour
// names, so neither follows a new palette alone. They have to be made again.
void RemoteSettingsView::changeEvent(QEvent *event)
{
    SettingsForm::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        redraw();
}

// Rereads the stored values and asks for a fresh status whenever the page is shown, so changes
// made while it was hidden are picked up. The widgets follow through the model's changed signal.
void RemoteSettingsView::showEvent(QShowEvent *event)
{
    SettingsForm::showEvent(event);
    m_model->reloadFromDefaults();
    m_model->refreshStatus();
}

// Pending files take precedence over the last result: 1 gives "Syncing 1 file…" and 3 gives
// "Syncing 3 files…", even if a pass has ended before. With none pending the text depends on
// whether a pass has ended; 2 pushed and 0 pulled then ends in "2 up, 0 down".
QString RemoteSettingsView::progressText(int pending, const std::optional<QDateTime> &lastPassEnded, int pushed,
                                         int pulled)
{
    if (pending > 0)
        return u"Syncing "_qs + QString::number(pending) + (pending == 1 ? u" file…"_qs : u" files…"_qs);
    if (!lastPassEnded)
        return u"Waiting for the first pass…"_qs;
    // The locale's time with seconds, without its time zone.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // In Qt time formats the letter t stands for the time zone. A format such as "HH:mm:ss t"
    // becomes "HH:mm:ss " here, and the trimming below drops the space left behind.
    format.remove(u't');
    return u"Last sync "_qs + QLocale().toString(lastPassEnded->time(), format.trimmed()) + u" · "_qs + QString::number(pushed) + u" up, "_qs + QString::number(pulled) + u" down"_qs;
}

// Creates the status row and the error note under it, without content; showStatus fills both.
// Unlike most sections this one is not hidden by redraw, so the state can be read with either
// method chosen.
void RemoteSettingsView::buildStatus()
{
    m_statusSection = addSection(tr("Status"));
    QBoxLayout *layout = nullptr;
    QWidget *row = rowWidget(m_statusSection, layout);
    m_statusIcon = new QLabel(row);
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    layout->addWidget(m_statusIcon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_statusTitle = new QLabel(row);
    m_statusTitle->setObjectName(QStringLiteral("statusTitle"));
    m_statusDetail = SettingsFormSection::noteLabel(QString(), row);
    m_statusDetail->setObjectName(QStringLiteral("statusDetail"));
    texts->addWidget(m_statusTitle);
    texts->addWidget(m_statusDetail);
    // The stretch gives the texts the spare width, which keeps the busy bar at the far end of the
    // row.
    layout->addLayout(texts, 1);
    m_busy = new QProgressBar(row);
    // A range from 0 to 0 puts the bar into Qt's indeterminate mode, since no measure of the
    // progress is available here. showStatus shows it while the model is busy.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedWidth(60);
    layout->addWidget(m_busy);
    m_statusSection->addRow(row);
    m_error = colouredNote(QStringLiteral("statusError"), Red, m_statusSection);
    m_error->setContentsMargins(14, 0, 14, 8);
    m_statusSection->addRow(m_error);
}

void RemoteSettingsView::buildActiveConnection()
{
    m_activeSection
        = addSection(tr("Active connection"),
                     tr("“Agent works on the laptop” mirrors edits to the laptop and runs build/test there. "
                        "“Auto-sync” pushes changed files every few seconds."));
    // Takes the member pointer by reference and stores the new switch in it, because redraw needs
    // to reach the switch later. The title is also set as the accessible name, as the visible
    // label is a separate widget that a screen reader would not tie to the switch.
    const auto switchRow = [this](const QString &title, SettingsSwitch *&toggle, const QString &name) {
        QBoxLayout *layout = nullptr;
        QWidget *row = rowWidget(m_activeSection, layout);
        layout->addWidget(new QLabel(title, row), 1);
        toggle = new SettingsSwitch(row);
        toggle->setObjectName(name);
        toggle->setAccessibleName(title);
        layout->addWidget(toggle);
        m_activeSection->addRow(row);
    };
    switchRow(tr("Agent works on the laptop"), m_agentSwitch, QStringLiteral("agentWorksOnLaptop"));
    switchRow(tr("Auto-sync changes (watch)"), m_watchSwitch, QStringLiteral("autoSyncWatch"));
    // redraw blocks the signals of both switches while it writes the model's values into them, so
    // a refresh does not travel back along these connections.
    connect(m_agentSwitch, &SettingsSwitch::toggled, m_model, &RemoteSettingsModel::setAgentUsesRemote);
    connect(m_watchSwitch, &SettingsSwitch::toggled, m_model, &RemoteSettingsModel::setWatchEnabled);

    QBoxLayout *column = nullptr;
    // The icon, the text and the mirror error share one parent row, so redraw can hide them
    // together when auto-sync is off.
    m_progress = rowWidget(m_activeSection, column, true);
    column->setSpacing(3);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    m_progressIcon = new QLabel(m_progress);
    m_progressIcon->setObjectName(QStringLiteral("progressIcon"));
    m_progressText = SettingsFormSection::noteLabel(QString(), m_progress);
    m_progressText->setObjectName(QStringLiteral("progressText"));
    SettingsFormSection::setTextColor(m_progressText, palette().color(QPalette::Text));
    line->addWidget(m_progressIcon);
    line->addWidget(m_progressText, 1);
    column->addLayout(line);
    m_mirrorError = SettingsFormSection::noteLabel(QString(), m_progress);
    m_mirrorError->setObjectName(QStringLiteral("mirrorError"));
    m_mirrorError->setWordWrap(true);
    column->addWidget(m_mirrorError);
    m_activeSection->addRow(m_progress);

    m_disconnect = pageButton(tr("Disconnect"), QStringLiteral("bolt.slash"), QStringLiteral("disconnect"),
                              m_activeSection);
    // Read in redraw, which colours such a button red while it is enabled.
    m_disconnect->setProperty("destructive", true);
    // This goes to a method of the view instead of straight to the model, because disconnecting
    // also has to stop the sync object.
    connect(m_disconnect, &QPushButton::clicked, this, &RemoteSettingsView::disconnectLaptop);
    m_activeSection->addRow(m_disconnect);
}

void RemoteSettingsView::buildSimulator()
{
    m_simulatorSection = addSection(
        tr("iOS Simulator"),
        tr("Pin an exact Simulator device actually installed on your Mac, so the agent never guesses a device name "
           "(like \"iPhone 14\") that doesn't exist there. Tap Refresh to pull the live list from your Mac."));
    QBoxLayout *layout = nullptr;
    QWidget *row = rowWidget(m_simulatorSection, layout);
    layout->addWidget(new QLabel(tr("Simulator device"), row), 1);
    m_devices = new QComboBox(row);
    m_devices->setObjectName(QStringLiteral("simulatorDevice"));
    layout->addWidget(m_devices);
    m_simulatorSection->addRow(row);
    // QComboBox emits activated when the user picks an entry, not when code changes the index, so
    // refilling the list in redraw does not alter the pinned device. Index 0 is the entry that
    // leaves the choice to the agent and is stored as no value; for a higher index the entry's
    // text is the device.
    connect(m_devices, &QComboBox::activated, this, [this](int index) {
        m_model->setSelectedSimulatorDevice(index <= 0 ? std::nullopt
                                                       : std::optional(m_devices->itemText(index)));
    });
    m_devicesError = colouredNote(QStringLiteral("simulatorError"), Red, m_simulatorSection);
    m_devicesError->setContentsMargins(14, 0, 14, 4);
    m_simulatorSection->addRow(m_devicesError);
    m_refreshDevices = pageButton(tr("Refresh device list"), QStringLiteral("arrow.triangle.2.circlepath"),
                                  QStringLiteral("refreshDevices"), m_simulatorSection);
    connect(m_refreshDevices, &QPushButton::clicked, m_model, &RemoteSettingsModel::refreshSimulators);
    m_simulatorSection->addRow(m_refreshDevices);
}

void RemoteSettingsView::buildDirectForm()
{
    m_directSection = addSection(tr("Connect to a tunnel"),
                                 tr("On your laptop: python3 remote_agent.py --workspace ~/code/app, then expose port "
                                    "8765 with ngrok or Tailscale and paste the https URL + token it prints."));
    m_directURL = formField(QStringLiteral("https://abc123.ngrok-free.app"), QStringLiteral("directURL"),
                            m_directSection, true);
    m_directSection->addRow(inRow(m_directURL, m_directSection));
    // textEdited reports typing but not setText, so text the program puts into the field is not
    // sent back to the model as if the user had entered it. The other form fields rely on this
    // too.
    connect(m_directURL, &QLineEdit::textEdited, m_model, &RemoteSettingsModel::setDirectURL);
    m_directToken = new SecretField(m_directSection);
    m_directToken->setObjectName(QStringLiteral("directToken"));
    m_directToken->lineEdit()->setPlaceholderText(tr("Bearer token"));
    m_directSection->addRow(inRow(m_directToken, m_directSection));
    connect(m_directToken->lineEdit(), &QLineEdit::textEdited, m_model, &RemoteSettingsModel::setDirectToken);
    // The model keeps whether the token is readable, and redraw sets the field from it. A state
    // held in the field alone would be overwritten at the next refresh.
    connect(m_directToken, &SecretField::revealedChanged, m_model, &RemoteSettingsModel::setShowToken);
    m_connect = pageButton(tr("Connect"), QStringLiteral("bolt.fill"), QStringLiteral("connectDirect"),
                           m_directSection);
    connect(m_connect, &QPushButton::clicked, m_model, &RemoteSettingsModel::connectDirect);
    m_directSection->addRow(m_connect);
}

void RemoteSettingsView::buildHostList()
{
    // The title is unfinished on purpose: redraw appends the stored account e-mail to it.
    m_hostsSection = addSection(tr("Your laptops · signed in as "));
    // The laptop rows get a container of their own, so showHosts can replace them without touching
    // the note and buttons around them. Its margins are zero because each row brings its own.
    m_hostList = new QWidget(m_hostsSection);
    auto *list = new QVBoxLayout(m_hostList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    m_hostsSection->addRow(m_hostList);
    m_noHosts = SettingsFormSection::noteLabel(
        tr("No laptops online. Start Vantle Companion on your Mac and sign in with this account."), m_hostsSection);
    m_noHosts->setObjectName(QStringLiteral("noLaptops"));
    m_noHosts->setWordWrap(true);
    m_noHosts->setContentsMargins(14, 8, 14, 8);
    m_hostsSection->addRow(m_noHosts);
    m_refreshHosts = pageButton(tr("Refresh hosts"), QStringLiteral("arrow.triangle.2.circlepath"),
                                QStringLiteral("refreshHosts"), m_hostsSection);
    connect(m_refreshHosts, &QPushButton::clicked, m_model, &RemoteSettingsModel::refreshHosts);
    m_hostsSection->addRow(m_refreshHosts);
    // No member keeps this button, since its enabled state does not change. redraw still styles
    // it, as it finds buttons by searching the children.
    auto *signOut = pageButton(tr("Sign out of relay"), QStringLiteral("person.crop.circle.badge.xmark"),
                               QStringLiteral("relaySignOut"), m_hostsSection);
    signOut->setProperty("destructive", true);
    connect(signOut, &QPushButton::clicked, m_model, &RemoteSettingsModel::relaySignOut);
    m_hostsSection->addRow(signOut);
}

void RemoteSettingsView::buildSignInForm()
{
    m_signInSection = addSection(tr("Sign in to the relay"),
                                 tr("Use the SAME account on your laptop's Vantle Companion app. The password is "
                                    "never stored — only the session token (in the Keychain)."));
    m_relayURL = formField(tr("Relay URL (https://relay.example.com)"), QStringLiteral("relayURL"), m_signInSection,
                           true);
    m_signInSection->addRow(inRow(m_relayURL, m_signInSection));
    connect(m_relayURL, &QLineEdit::textEdited, m_model, &RemoteSettingsModel::setRelayURL);
    m_email = formField(tr("Account email"), QStringLiteral("accountEmail"), m_signInSection, false);
    m_signInSection->addRow(inRow(m_email, m_signInSection));
    connect(m_email, &QLineEdit::textEdited, m_model, &RemoteSettingsModel::setEmail);
    m_password = new SecretField(m_signInSection);
    m_password->setObjectName(QStringLiteral("relayPassword"));
    m_password->lineEdit()->setPlaceholderText(tr("Password (8+ characters)"));
    m_signInSection->addRow(inRow(m_password, m_signInSection));
    connect(m_password->lineEdit(), &QLineEdit::textEdited, m_model, &RemoteSettingsModel::setPassword);
    connect(m_password, &SecretField::revealedChanged, m_model, &RemoteSettingsModel::setShowPassword);
    m_signIn = pageButton(tr("Sign In"), QStringLiteral("person.crop.circle.badge.checkmark"),
                          QStringLiteral("relaySignIn"), m_signInSection);
    // Signing in and creating an account use the same form and the same model call; the flag tells
    // them apart, with true for a new account.
    connect(m_signIn, &QPushButton::clicked, m_model, [this] { m_model->relaySignIn(false); });
    m_createAccount = pageButton(tr("Create Account"), QStringLiteral("person.badge.plus"),
                                 QStringLiteral("relayCreateAccount"), m_signInSection);
    connect(m_createAccount, &QPushButton::clicked, m_model, [this] { m_model->relaySignIn(true); });
    m_signInSection->addRow(m_signIn);
    m_signInSection->addRow(m_createAccount);
}

void RemoteSettingsView::buildMethodPicker()
{
    // redraw writes the real explanation through footerOf without checking for null, so this
    // section must have a footer label from the start. The single space is a non-empty text to
    // create it with.
    m_methodSection = addSection(QString(), QStringLiteral(" "));
    QBoxLayout *layout = nullptr;
    QWidget *row = rowWidget(m_methodSection, layout);
    row->setAccessibleName(tr("Connection method"));
    // A QButtonGroup is exclusive by default, so checking one method unchecks the other. It has no
    // part in the layout, which is why each button is also added there.
    auto *group = new QButtonGroup(row);
    m_relayMethod = new QPushButton(tr("Relay (recommended)"), row);
    m_relayMethod->setObjectName(QStringLiteral("methodRelay"));
    m_directMethod = new QPushButton(tr("Direct tunnel"), row);
    m_directMethod->setObjectName(QStringLiteral("methodDirect"));
    for (QPushButton *choice : {m_relayMethod, m_directMethod}) {
        choice->setCheckable(true);
        choice->setAutoDefault(false);
        group->addButton(choice);
        layout->addWidget(choice, 1);
    }
    // clicked is not emitted by setChecked, so redraw can mark the current method without setting
    // it in the model again.
    connect(m_relayMethod, &QPushButton::clicked, m_model,
            [this] { m_model->setMethod(RemoteSettingsModel::Method::relay); });
    connect(m_directMethod, &QPushButton::clicked, m_model,
            [this] { m_model->setMethod(RemoteSettingsModel::Method::direct); });
    m_methodSection->addRow(row);
}

// The header and footer are looked up and hidden along with the section, or their texts would stay
// on the page. Either may be null for a section that has none.
void RemoteSettingsView::showSection(SettingsGroup *section, bool shown)
{
    section->setVisible(shown);
    if (QLabel *header = headerOf(section))
        header->setVisible(shown);
    if (QLabel *footer = footerOf(section))
        footer->setVisible(shown);
}

// Brings the whole page in line with the model. It may run at any time after construction, so it
// must not cause model changes itself; the signal blockers and the choice of user-only signals in
// the build methods see to that.
void RemoteSettingsView::redraw()
{
    // The sections follow what is stored (as the model last read it), not
    // the method picked in the form.
    const bool configured = m_model->laptopConfigured();
    const bool signedIn = m_model->relaySignedIn();
    // The picked method selects one of three sections: direct shows the tunnel form, and relay
    // shows the laptops when signed in or the sign-in form when not. The connection and simulator
    // sections depend on the stored configuration instead, so they stay while the user looks at
    // the other method.
    const bool direct = m_model->method() == RemoteSettingsModel::Method::direct;
    showStatus();

    showSection(m_activeSection, configured);
    showSection(m_simulatorSection, configured);
    // Both blockers last until the end of the method. Without them setChecked could emit toggled
    // and write to the model in the middle of the refresh.
    const QSignalBlocker agentBlock(m_agentSwitch);
    const QSignalBlocker watchBlock(m_watchSwitch);
    m_agentSwitch->setChecked(m_model->agentUsesRemote());
    m_watchSwitch->setChecked(m_model->watchEnabled());
    m_progress->setVisible(m_model->watchEnabled());
    showProgress();
    m_devices->clear();
    m_devices->addItem(tr("Let the agent choose"));
    m_devices->addItems(m_model->simulatorDevices());
    const std::optional<QString> pinned = m_model->selectedSimulatorDevice();
    // The pinned device is found by its text. With devices A and B the entries are the agent's
    // choice, A and B, so a pinned B gives index 2. A pinned name that is not in the list gives
    // -1, which max turns into 0, the first entry.
    m_devices->setCurrentIndex(pinned ? std::max(0, m_devices->findText(*pinned)) : 0);
    m_devicesError->setText(m_model->simulatorDevicesError().value_or(QString()));
    m_devicesError->setVisible(m_model->simulatorDevicesError().has_value());
    m_refreshDevices->setEnabled(!m_model->busy());

    showSection(m_directSection, direct);
    showSection(m_hostsSection, !direct && signedIn);
    showSection(m_signInSection, !direct && !signedIn);
    showText(m_directURL, m_model->directURL());
    showText(m_directToken->lineEdit(), m_model->directToken());
    m_directToken->setRevealed(m_model->showToken());
    m_connect->setEnabled(m_model->canConnectDirect() && !m_model->busy());
    // The address comes from the stored settings and not from the e-mail field, so the header does
    // not change with what is being typed in the form.
    headerOf(m_hostsSection)->setText(tr("Your laptops · signed in as ") + SettingsTable::relayEmail.value());
    showHosts();
    m_refreshHosts->setEnabled(!m_model->busy());
    showText(m_relayURL, m_model->relayURL());
    showText(m_email, m_model->email());
    showText(m_password->lineEdit(), m_model->password());
    m_password->setRevealed(m_model->showPassword());
    const bool canSubmit = m_model->canSubmitRelay() && !m_model->busy();
    m_signIn->setEnabled(canSubmit);
    m_createAccount->setEnabled(canSubmit);

    m_relayMethod->setChecked(!direct);
    m_directMethod->setChecked(direct);
    footerOf(m_methodSection)
        ->setText(direct ? tr("Direct: connect straight to a tunnelled laptop URL (ngrok / Tailscale). You manage the "
                              "tunnel and the token.")
                         : tr("Relay: you and your laptop sign in to the same account and both dial OUT to a relay "
                              "— no tunnel, nothing exposed on the laptop."));
    // The page's buttons in the theme's text colour (red when destructive), dimmed while disabled.
    const QColor text = palette().color(QPalette::Text);
    const QColor dimmed = palette().color(QPalette::PlaceholderText);
    // This loop has to follow the setEnabled calls above, because it picks each icon's colour from
    // the button's state at this moment. The method buttons and laptop rows carry no "symbol"
    // property and are skipped.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        const QString symbol = button->property("symbol").toString();
        if (symbol.isEmpty())
            continue;
        // A button that never had the property yields an invalid variant, which converts to false,
        // so it gets the normal text colour.
        const QColor colour = button->property("destructive").toBool() ? Red : text;
        button->setIcon(SymbolIcons::icon(symbol, button->isEnabled() ? colour : dimmed));
        // The style sheet switches the text colour by itself when a button is disabled, but the
        // icon does not. For an enabled destructive button the first colour is "#ff3b30".
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 10px; color: %1; }"
                                             " QPushButton:disabled { color: %2; }")
                                  .arg(colour.name(), dimmed.name()));
    }
}

void RemoteSettingsView::showStatus()
{
    // The starting value is the tint for the secondary case, which therefore just leaves the
    // switch.
    QColor tint = palette().color(QPalette::PlaceholderText);
    switch (m_model->statusColor()) {
    case RemoteSettingsModel::Tint::green:
        tint = Green;
        break;
    case RemoteSettingsModel::Tint::orange:
        tint = Orange;
        break;
    case RemoteSettingsModel::Tint::red:
        tint = Red;
        break;
    case RemoteSettingsModel::Tint::secondary:
        break;
    }
    m_statusIcon->setPixmap(SymbolIcons::pixmap(m_model->statusSymbol(), tint, 20, devicePixelRatioF()));
    // The pixmap does not tell which symbol and colour it was made from, so both are kept as
    // properties. The button loop in redraw does not pick this up, since it looks at push buttons
    // and this is a label.
    m_statusIcon->setProperty("symbol", m_model->statusSymbol());
    m_statusIcon->setProperty("tint", tint);
    m_statusTitle->setText(m_model->statusTitle());
    m_statusDetail->setText(m_model->statusDetail().value_or(QString()));
    m_statusDetail->setVisible(m_model->statusDetail().has_value());
    m_busy->setVisible(m_model->busy());
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
}

// Rebuilds all rows from the model's list instead of comparing old and new. The row whose id
// equals the stored laptop id gets the filled green circle; if none matches, every row shows the
// empty one.
void RemoteSettingsView::showHosts()
{
    const QList<RelayAuth::HostInfo> hosts = m_model->hosts();
    const QString chosen = SettingsTable::relayHostId.value();
    // A click on a row can lead through the model back to this method while that row is still
    // emitting its signal. Deleting it at once would destroy the sender in use, so the deletion is
    // put off. Clearing the list afterwards leaves no pointers to the old rows.
    for (QAbstractButton *row : std::as_const(m_hostRows))
        detachAndDeleteLater(row);
    m_hostRows.clear();
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    for (const RelayAuth::HostInfo &host : hosts) {
        auto *row = new QPushButton(m_hostList);
        row->setObjectName(QStringLiteral("laptopRow"));
        row->setFlat(true);
        row->setAutoDefault(false);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(14, 6, 14, 6);
        const bool selected = host.id == chosen;
        const QString symbol = selected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle");
        // The name differs from the "symbol" property of the page buttons, which keeps redraw from
        // restyling the rows. hostRowSymbol reads it back.
        row->setProperty("hostSymbol", symbol);
        auto *icon = new QLabel(row);
        icon->setPixmap(SymbolIcons::pixmap(symbol, selected ? Green : QColor(Qt::gray), 16, devicePixelRatioF()));
        layout->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *name = new QLabel(host.name, row);
        auto *workspace = SettingsFormSection::noteLabel(QString(), row);
        // The text is shortened in the middle to at most 420 pixels, measured in the label's own
        // font, so a long workspace keeps both its beginning and its end.
        workspace->setText(workspace->fontMetrics().elidedText(host.workspace, Qt::ElideMiddle, 420));
        SettingsFormSection::setTextColor(workspace, secondary);
        texts->addWidget(name);
        texts->addWidget(workspace);
        layout->addLayout(texts, 1);
        // The labels lie on top of the button. Letting mouse events pass through them makes the
        // whole row react to hovering and clicking.
        for (QLabel *label : {icon, name, workspace})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button works out its size from its own text and icon, which are empty here, and
        // ignores the layout inside it. Without this minimum the two lines of text could be cut
        // off.
        row->setMinimumHeight(layout->sizeHint().height());
        // The host is captured by value, because the list it comes from is local and gone by the
        // time of a click.
        connect(row, &QPushButton::clicked, m_model, [this, host] { m_model->selectHost(host); });
        m_hostList->layout()->addWidget(row);
        m_hostRows.append(row);
    }
    // Exactly one of the two is shown: the rows, or the note that no laptop is online.
    m_hostList->setVisible(!hosts.isEmpty());
    m_noHosts->setVisible(hosts.isEmpty());
}

// The symbol depends on the pending files and the colour on the last error, independently of each
// other. With 3 files pending and an error set, the arrows turn orange, the text still reads
// "Syncing 3 files…" and the error appears below. Whether the row itself is visible is left to
// redraw.
void RemoteSettingsView::showProgress()
{
    const bool failing = m_sync.lastError().has_value();
    const QString symbol
        = m_sync.pending() > 0 ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("checkmark.circle");
    m_progressIcon->setPixmap(SymbolIcons::pixmap(symbol, failing ? Orange : Green, 12, devicePixelRatioF()));
    m_progressIcon->setProperty("symbol", symbol);
    m_progressText->setText(
        progressText(m_sync.pending(), m_sync.lastPassEnded(), m_sync.lastPassPushed(), m_sync.lastPassPulled()));
    m_mirrorError->setText(m_sync.lastError().value_or(QString()));
    m_mirrorError->setVisible(failing);
}

void RemoteSettingsView::disconnectLaptop()
{
    // The relay sign-in stays: the page goes back to the laptop list.
    disconnectRemoteLater();
    // The status is refreshed after the disconnect call and the stop. The direct redraw then
    // updates the page at once, without relying on the model to announce a change.
    m_sync.stop();
    m_model->refreshStatus();
    redraw();
}

// Returns the header texts of the sections that are not hidden, in the order sections() gives. A
// section without a header adds an empty string, so the result keeps one entry for each shown
// section.
QStringList RemoteSettingsView::visibleSections() const
{
    QStringList shown;
    for (SettingsGroup *section : sections()) {
        // isHidden tells whether the section itself was hidden, whereas isVisible would also be
        // false while the page is not on screen. The answer is thus usable before the page is
        // first shown.
        if (section->isHidden())
            continue;
        QLabel *header = headerOf(section);
        shown.append(header ? header->text() : QString());
    }
    return shown;
}

// Gives the symbol name that showHosts stored on the row, or an empty string for a button without
// one. The pointer must not be null.
QString RemoteSettingsView::hostRowSymbol(const QAbstractButton *row)
{
    return row->property("hostSymbol").toString();
}
