/*
 * Builds the settings section for the agent's face and voice and keeps its controls in step with
 * SettingsStore. User actions only call setters on the settings; the resulting change signals run
 * refresh, which writes the stored values back into the controls. While refresh runs, m_refreshing
 * stops the switches from storing what they are being shown. Theme changes run restyle instead,
 * which handles colours and icons. Both functions use pointers filled by the build functions, so
 * those have to run first.
 */
#include "voice-screen/VoiceAndFaceSection.h"

#include "chrome/SegmentButton.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsSwitch.h"
#include "chrome/SymbolIcons.h"
#include "config/SettingsStore.h"
#include "conversation-model/IdleCompanion.h"
#include "mascots-screen/DroidGallerySheet.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"
#include "voice-screen/FaceTile.h"
#include "voice-screen/MascotGallery.h"
#include "voice/VoiceAndFaceText.h"
#include "voice/VoiceOutput.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These two status colours are fixed and do not follow the theme.
const QColor warningOrange(0xff, 0x95, 0x00);
const QColor activeGreen(0x34, 0xc7, 0x59);
constexpr int SymbolSize = 16;

// Works on its own copy and scales relative to the given font, so sizes follow the widget's base
// font: 13 points at 0.8 gives 10.4.
QFont scaled(QFont font, double factor)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

// The colour is given as a palette role, not a value, so the label follows palette changes. The
// object name serves style sheets and lookups and is not shown.
QLabel *helpLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setFont(scaled(label->font(), 0.8));
    return label;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(scaled(label->font(), 0.95));
    return label;
}

// With a colour, the label's own WindowText entry is overwritten and selected. Without one, the
// label goes back to the placeholder role; an earlier colour stays in its palette but is no longer
// drawn. Calling this repeatedly with changing colours therefore works in both directions.
void paintText(QLabel *label, const std::optional<QColor> &colour)
{
    QPalette palette = label->palette();
    if (colour) {
        palette.setColor(QPalette::WindowText, *colour);
        label->setForegroundRole(QPalette::WindowText);
    } else {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    label->setPalette(palette);
}

// Passing the block to the layout's constructor installs the layout at once, so the block must not
// have one yet. The shared margins keep the contents of different blocks in line.
QVBoxLayout *blockLayout(QWidget *block, int spacing)
{
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(12, 8, 12, 8);
    stack->setSpacing(spacing);
    return stack;
}

// A labelled row: an optional symbol, the label, a flexible space, `control`.
QWidget *labelledRow(const QString &text, const QString &symbol, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    if (!symbol.isEmpty()) {
        auto *icon = new QLabel(row);
        icon->setPixmap(SymbolIcons::pixmap(symbol, row->palette().color(QPalette::WindowText), SymbolSize));
        line->addWidget(icon);
    }
    auto *label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    line->addWidget(label);
    line->addStretch(1);
    // The row becomes the control's owner. Switches and pickers arrive without a parent, while a
    // control that has one is moved out of it.
    control->setParent(row);
    line->addWidget(control);
    return row;
}

// Returned without a parent, so the caller must place it, here through labelledRow. The visible
// label is a separate widget, which is why the switch needs the text as its accessible name.
QAbstractButton *newSwitch(const QString &text, const char *name)
{
    auto *toggle = new SettingsSwitch;
    toggle->setObjectName(QLatin1String(name));
    toggle->setAccessibleName(text);
    return toggle;
}

// The number travels as item data next to its label, so handlers read the value back without
// parsing translated text.
QComboBox *numberPicker(const QList<int> &values, const std::function<QString(int)> &label, const char *name)
{
    auto *picker = new QComboBox;
    picker->setObjectName(QLatin1String(name));
    for (int value : values)
        picker->addItem(label(value), value);
    return picker;
}

// A stored number that is not on offer, such as 10 among 2, 5, 15 and 60, gives index -1 and
// leaves the picker blank instead of showing a wrong choice. Setting the index in code does not
// send activated, so nothing is stored.
void showNumber(QComboBox *picker, int value)
{
    picker->setCurrentIndex(picker->findData(value));
}

} // namespace

// The voice output may be null: previews then do nothing and the voice list holds just the system
// default. The other three are kept as references and must outlive this widget.
VoiceAndFaceSection::VoiceAndFaceSection(SettingsStore &settings, ThemeStore &theme, VoiceOutput *voice,
                                         IdleCompanion &companion, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_theme(theme)
    , m_voice(voice)
    , m_companion(companion)
{
    setObjectName(QStringLiteral("voiceAndFaceSection"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    auto *header = new QLabel(tr("Agent voice & face"), this);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setForegroundRole(QPalette::PlaceholderText);
    header->setContentsMargins(12, 0, 12, 0);
    QFont headerFont = scaled(header->font(), 0.9);
    headerFont.setWeight(QFont::DemiBold);
    header->setFont(headerFont);
    outer->addWidget(header);

    auto *faces = new SettingsGroup(false, this);
    // The order of the addRow calls is the order on screen; the build functions do not depend on
    // each other's widgets.
    faces->addRow(buildFaceBlock());
    outer->addWidget(faces);
    auto *voiceGroup = new SettingsGroup(false, this);
    voiceGroup->addRow(buildVoiceBlock());
    voiceGroup->addRow(buildAlwaysListeningBlock());
    voiceGroup->addRow(buildIdleBlock());
    voiceGroup->addRow(buildSendCodeBlock());
    voiceGroup->addRow(buildReplyStyleBlock());
    voiceGroup->addRow(buildScreenModeBlock());
    voiceGroup->addRow(buildSpeechToggles());
    outer->addWidget(voiceGroup);

    const auto redraw = [this] { refresh(); };
    // Any setting redraws the whole section because some texts depend on other settings: the send
    // code also changes the help under the listening switch. The braced list compiles only if the
    // signals share one pointer type, so a signal with other parameters needs its own connect.
    for (auto signal :
         {&SettingsStore::avatarStyleChanged, &SettingsStore::speechVoiceIDChanged,
          &SettingsStore::alwaysListeningChanged, &SettingsStore::alwaysListeningIdleMinutesChanged,
          &SettingsStore::idleChatChanged, &SettingsStore::idleChatMinutesChanged, &SettingsStore::idleChatAIChanged,
          &SettingsStore::idleChatDailyCapChanged, &SettingsStore::voiceSendCodeChanged,
          &SettingsStore::replyStyleChanged, &SettingsStore::voiceOnlyOutputChanged,
          &SettingsStore::speakRepliesChanged, &SettingsStore::voiceInputChanged})
        connect(&m_settings, signal, this, redraw);
    // Appearance changes leave the settings alone, so colours are redone without rebuilding the
    // voice list.
    connect(&m_theme, &ThemeStore::appearanceChanged, this, [this] { restyle(); });
    if (m_voice)
        connect(m_voice, &VoiceOutput::voicesChanged, this, redraw);
    // The builders leave help texts, tile marks and picker positions unset; these two calls give
    // them their first state.
    restyle();
    refresh();
}

QWidget *VoiceAndFaceSection::buildFaceBlock()
{
    auto *block = new QWidget;
    auto *stack = blockLayout(block, 8);
    stack->addWidget(heading(tr("Agent's face"), block));

    auto *row = new QWidget;
    auto *tiles = new QHBoxLayout(row);
    tiles->setContentsMargins(0, 2, 0, 2);
    tiles->setSpacing(14);
    // Tiles start unpicked and refresh marks the right one. A click stores the style and nothing
    // more; the highlight moves when the settings announce the change.
    for (const QString &style : VoiceAndFaceText::faceStyles()) {
        auto *tile = new FaceTile(style, false, [this, style] { m_settings.setAvatarStyle(style); }, row);
        tiles->addWidget(tile);
        m_tiles.append(tile);
    }
    tiles->addStretch(1);
    auto *scroller = new QScrollArea(block);
    scroller->setObjectName(QStringLiteral("faceRow"));
    scroller->setWidget(row);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    // Taken after the tiles are in the row, since the hint comes from them. With both scroll bars
    // hidden, no extra height for a bar is needed.
    scroller->setFixedHeight(row->sizeHint().height());
    // QScrollArea::setWidget switches on background filling for its widget, so the row's fill has
    // to be turned off after that call. Clearing the viewport as well lets the group's background
    // show through.
    scroller->viewport()->setAutoFillBackground(false);
    row->setAutoFillBackground(false);
    stack->addWidget(scroller);
    stack->addWidget(helpLabel(tr("Robot, Owl, Penguin, Fox and Dragon are whole characters — they blink, tilt, talk, "
                                  "wave and walk. Droid is the original drawing and keeps its twelve expressions. All "
                                  "of them follow your voice when speaking."),
                               "faceHelp", block));

    const auto galleryButton = [block](const QString &text, const char *name) {
        auto *button = new QPushButton(text, block);
        button->setObjectName(QLatin1String(name));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(scaled(button->font(), 0.85));
        return button;
    };
    // Both button and help pairs are created once and stay in the layout; refresh shows the pair
    // that fits the current style.
    m_mascotGalleryButton = galleryButton(tr("See every animation"), "mascotGalleryButton");
    m_mascotGalleryHelp = helpLabel(tr("Double-tapping the character in the terminal walks through the same animations."),
                                    "mascotGalleryHelp", block);
    m_droidGalleryButton = galleryButton(tr("See all twelve expressions"), "droidGalleryButton");
    m_droidGalleryHelp
        = helpLabel(tr("The droid is drawn as a whole robot and appears that way in voice mode, where there is room for "
                       "it. Beside a message it is the head alone — a body that small is unreadable."),
                    "droidGalleryHelp", block);
    // The casts give the list one element type. Buttons are aligned left and keep their natural
    // width, while the help labels get no alignment so that they fill the row and can wrap.
    for (QWidget *item : {static_cast<QWidget *>(m_mascotGalleryButton), static_cast<QWidget *>(m_mascotGalleryHelp),
                          static_cast<QWidget *>(m_droidGalleryButton), static_cast<QWidget *>(m_droidGalleryHelp)})
        stack->addWidget(item, 0, qobject_cast<QPushButton *>(item) ? Qt::Alignment(Qt::AlignLeft) : Qt::Alignment());
    // Both buttons share one slot, which chooses the gallery from the stored style and not from
    // the sender.
    connect(m_mascotGalleryButton, &QPushButton::clicked, this, &VoiceAndFaceSection::openGallery);
    connect(m_droidGalleryButton, &QPushButton::clicked, this, &VoiceAndFaceSection::openGallery);
    return block;
}

QWidget *VoiceAndFaceSection::buildVoiceBlock()
{
    auto *block = new QWidget;
    auto *stack = blockLayout(block, 6);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    auto *label = new QLabel(tr("Voice"), block);
    // Left empty here; rebuildVoices fills it.
    m_voicePicker = new QComboBox(block);
    m_voicePicker->setObjectName(QStringLiteral("voicePicker"));
    m_voicePicker->setAccessibleName(tr("Voice"));
    m_voicePicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_preview = new QPushButton(tr("Preview"), block);
    m_preview->setObjectName(QStringLiteral("voicePreview"));
    m_preview->setFlat(true);
    m_preview->setCursor(Qt::PointingHandCursor);
    line->addWidget(label);
    line->addStretch(1);
    line->addWidget(m_voicePicker);
    line->addWidget(m_preview);
    stack->addLayout(line);
    // No system settings page adds voices here: the speech service's voices
    // come with the synthesiser packages.
    m_voiceHelp = helpLabel(tr("The voice that reads replies aloud. More voices — including higher-quality ones — can "
                               "be added through your package manager; they appear here once downloaded."),
                            "voiceHelp", block);
    stack->addWidget(m_voiceHelp);
    // Unlike currentIndexChanged, activated is sent for a user's choice only, so rebuilding the
    // list cannot store anything and no check of m_refreshing is needed.
    connect(m_voicePicker, &QComboBox::activated, this, [this](int index) {
        // Copied out before the setter is called, because the change can lead to refresh, which
        // clears the model behind this index. Section titles carry no data, so their variant is
        // invalid and they are passed over.
        const QVariant id = m_voicePicker->itemData(index);
        if (id.isValid())
            m_settings.setSpeechVoiceID(id.toString());
    });
    connect(m_preview, &QPushButton::clicked, this, [this] {
        if (m_voice)
            m_voice->preview();
    });
    return block;
}

QWidget *VoiceAndFaceSection::buildAlwaysListeningBlock()
{
    auto *block = new QWidget;
    auto *stack = blockLayout(block, 6);
    m_alwaysListening = newSwitch(tr("Always listening"), "alwaysListeningSwitch");
    stack->addWidget(labelledRow(tr("Always listening"), QStringLiteral("waveform"), m_alwaysListening, block));
    m_silencePicker = numberPicker({2, 5, 15, 60}, &VoiceAndFaceText::silenceChoice, "silencePicker");
    // Kept as a member so that refresh can hide label and picker together while listening is off.
    m_silenceRow = labelledRow(tr("Stop after silence"), {}, m_silencePicker, block);
    stack->addWidget(m_silenceRow);
    // The text depends on the send code, so it starts empty and is set by refresh.
    m_alwaysListeningHelp = helpLabel({}, "alwaysListeningHelp", block);
    stack->addWidget(m_alwaysListeningHelp);
    // toggled is also sent when refresh calls setChecked. The flag tells the two apart, so that
    // showing a value does not store it again.
    connect(m_alwaysListening, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_settings.setAlwaysListening(on);
    });
    connect(m_silencePicker, &QComboBox::activated, this, [this](int index) {
        m_settings.setAlwaysListeningIdleMinutes(m_silencePicker->itemData(index).toInt());
    });
    return block;
}

QWidget *VoiceAndFaceSection::buildIdleBlock()
{
    auto *block = new QWidget;
    auto *stack = blockLayout(block, 6);
    m_idleChat = newSwitch(tr("Speak up when idle"), "idleChatSwitch");
    stack->addWidget(
        labelledRow(tr("Speak up when idle"), QStringLiteral("bubble.left.and.bubble.right"), m_idleChat, block));
    const auto minutes = [](int value) { return VoiceAndFaceText::silenceChoice(value); };
    // Offers other delays than the silence picker above but words them with the same function.
    m_idleDelayPicker = numberPicker({2, 5, 15, 30}, minutes, "idleDelayPicker");
    m_idleDelayRow = labelledRow(tr("After"), {}, m_idleDelayPicker, block);
    stack->addWidget(m_idleDelayRow);
    stack->addWidget(helpLabel(tr("While nothing is running, the agent offers a nudge back to whatever is unfinished. "
                                  "It uses only what's already on screen — no model is called and nothing is spent. "
                                  "Needs \"Speak replies\" on, and only while the app is open."),
                               "idleHelp", block));

    // One container for everything about AI-written lines, so that hiding it removes the whole
    // group when idle chat is off. Inside it, the cap and usage rows have a switch of their own.
    m_idleExtras = new QWidget(block);
    m_idleExtras->setObjectName(QStringLiteral("idleAIRows"));
    auto *extras = new QVBoxLayout(m_idleExtras);
    extras->setContentsMargins(0, 0, 0, 0);
    extras->setSpacing(6);
    auto *divider = new QFrame(m_idleExtras);
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    extras->addWidget(divider);
    m_idleAI = newSwitch(tr("Let the AI write them"), "idleAISwitch");
    extras->addWidget(labelledRow(tr("Let the AI write them"), QStringLiteral("sparkles"), m_idleAI, m_idleExtras));
    m_dailyCapPicker
        = numberPicker({5, 10, 25, 50}, [](int value) { return QString::number(value); }, "dailyCapPicker");
    m_dailyCapRow = labelledRow(tr("Most per day"), {}, m_dailyCapPicker, m_idleExtras);
    extras->addWidget(m_dailyCapRow);
    m_usedToday = new QLabel(m_idleExtras);
    m_usedToday->setObjectName(QStringLiteral("usedToday"));
    m_usedToday->setForegroundRole(QPalette::PlaceholderText);
    // The monospaced face keeps the digits at one width as the count changes. The size is taken
    // from the label's current font, so that is read before the font is replaced.
    m_usedToday->setFont(appFont(AppFont::systemMono, m_usedToday->font().pointSizeF() * 0.85));
    // The label was created under m_idleExtras and moves into this row, so hiding the row hides
    // the number too.
    m_usedTodayRow = labelledRow(tr("Used today"), {}, m_usedToday, m_idleExtras);
    extras->addWidget(m_usedTodayRow);
    m_spendHelp = helpLabel(
        tr("This one spends. Each line is a short model call on your own API key, and its tokens show up in your "
           "usage totals. The cap is a hard stop; past it, and if a call fails, it falls back to the free lines. If "
           "you've downloaded an on-device model it runs there instead, free and offline, with no cap."),
        "spendHelp", m_idleExtras);
    extras->addWidget(m_spendHelp);
    stack->addWidget(m_idleExtras);

    // The two switches store independently: turning idle chat off leaves the AI choice as it was,
    // ready for when it is turned on again.
    connect(m_idleChat, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_settings.setIdleChat(on);
    });
    connect(m_idleAI, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_settings.setIdleChatAI(on);
    });
    connect(m_idleDelayPicker, &QComboBox::activated, this,
            [this](int index) { m_settings.setIdleChatMinutes(m_idleDelayPicker->itemData(index).toInt()); });
    connect(m_dailyCapPicker, &QComboBox::activated, this,
            [this](int index) { m_settings.setIdleChatDailyCap(m_dailyCapPicker->itemData(index).toInt()); });
    return block;
}

QWidget *VoiceAndFaceSection::buildSendCodeBlock()
{
    auto *block = new QWidget;
    auto *stack = blockLayout(block, 4);
    m_sendCode = new QLineEdit;
    m_sendCode->setObjectName(QStringLiteral("sendCodeField"));
    m_sendCode->setPlaceholderText(tr("off"));
    m_sendCode->setAlignment(Qt::AlignRight);
    m_sendCode->setFixedWidth(90);
    // The family changes but the field keeps its own point size.
    m_sendCode->setFont(appFont(AppFont::systemMono, m_sendCode->font().pointSizeF()));
    m_sendCode->setAccessibleName(tr("Send code"));
    stack->addWidget(labelledRow(tr("Send code"), {}, m_sendCode, block));
    // Starts without text; refresh fills it and hides it when there is no status to report for the
    // code.
    m_sendCodeStatus = new QLabel(block);
    m_sendCodeStatus->setObjectName(QStringLiteral("sendCodeStatus"));
    m_sendCodeStatus->setTextFormat(Qt::PlainText);
    m_sendCodeStatus->setFont(scaled(m_sendCodeStatus->font(), 0.85));
    stack->addWidget(m_sendCodeStatus);
    m_sendCodeHelp = helpLabel({}, "sendCodeHelp", block);
    stack->addWidget(m_sendCodeHelp);
    // textEdited reports typing only. Calls to setText, here and in refresh, do not send it, so
    // correcting the field cannot start a loop.
    connect(m_sendCode, &QLineEdit::textEdited, this, &VoiceAndFaceSection::onSendCodeEdited);
    return block;
}

void VoiceAndFaceSection::onSendCodeEdited(const QString &typed)
{
    // The typed text is filtered, stored and read back, and the stored form is what the field must
    // show. Comparing with the settings and not with the filter's result also covers a setter that
    // adjusts the value.
    m_settings.setVoiceSendCode(VoiceAndFaceText::filteredSendCode(typed));
    // What was typed but not kept leaves the field at once.
    const QString stored = m_settings.voiceSendCode();
    // setText moves the cursor to the end and clears the undo history, so it is skipped when the
    // field already shows the stored code. Otherwise typing in the middle would throw the cursor
    // to the end.
    if (m_sendCode->text() != stored)
        m_sendCode->setText(stored);
}

QWidget *VoiceAndFaceSection::buildReplyStyleBlock()
{
    auto *block = new QWidget;
    auto *stack = blockLayout(block, 6);
    stack->addWidget(heading(tr("How replies are written"), block));
    auto *segments = new QWidget(block);
    segments->setAccessibleName(tr("How replies are written"));
    auto *line = new QHBoxLayout(segments);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the others. It
    // belongs to the segments widget and goes away with it.
    auto *group = new QButtonGroup(segments);
    // The first text is translated and shown; the second is the value that is stored and compared,
    // and must stay the same in all languages.
    const QList<std::pair<QString, QString>> styles{
        {tr("Plain"), QStringLiteral("plain")},
        {tr("Plain + detail"), QStringLiteral("detail")},
        {tr("Technical"), QStringLiteral("technical")}};
    for (const auto &[text, value] : styles) {
        QToolButton *button = makeSegmentButton(text, "replyStyleSegment", segments);
        // refresh reads this property to find the segment that matches the stored style.
        button->setProperty("value", value);
        group->addButton(button);
        line->addWidget(button);
        m_replyStyles.append(button);
        // The value is copied into the handler, because the loop variable refers to the local
        // list, which is gone once this function returns.
        connect(button, &QToolButton::clicked, this, [this, value = value] { m_settings.setReplyStyle(value); });
    }
    stack->addWidget(segments);
    m_replyStyleHelp = helpLabel({}, "replyStyleHelp", block);
    stack->addWidget(m_replyStyleHelp);
    return block;
}

QWidget *VoiceAndFaceSection::buildScreenModeBlock()
{
    auto *block = new QWidget;
    auto *stack = blockLayout(block, 6);
    stack->addWidget(heading(tr("While working"), block));
    auto *segments = new QWidget(block);
    segments->setAccessibleName(tr("While working"));
    auto *line = new QHBoxLayout(segments);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    // The order matters: index 0 becomes the transcript mode and index 1 voice only, and refresh
    // addresses m_screenModes by these positions.
    for (const bool voiceOnly : {false, true}) {
        QToolButton *button = makeSegmentButton(voiceOnly ? tr("Voice only") : tr("Voice + transcript"),
                                                "screenModeSegment", segments);
        group->addButton(button);
        line->addWidget(button);
        m_screenModes.append(button);
        connect(button, &QToolButton::clicked, this, [this, voiceOnly] { m_settings.setVoiceOnlyOutput(voiceOnly); });
    }
    stack->addWidget(segments);
    m_screenModeHelp = helpLabel({}, "screenModeHelp", block);
    stack->addWidget(m_screenModeHelp);
    return block;
}

QWidget *VoiceAndFaceSection::buildSpeechToggles()
{
    auto *block = new QWidget;
    auto *stack = blockLayout(block, 10);
    // Builds one switch with its help text and ties it to a setter given as a member pointer. The
    // inner handler copies this and that pointer, so it keeps working after the helper has gone
    // out of scope.
    const auto toggle = [this, block, stack](const QString &text, const char *name, const QString &help,
                                             void (SettingsStore::*set)(bool)) {
        auto *small = new QVBoxLayout;
        // Each switch and its help sit 2 apart, against 10 between the pairs, so it is clear which
        // text belongs to which switch.
        small->setSpacing(2);
        QAbstractButton *button = newSwitch(text, name);
        small->addWidget(labelledRow(text, {}, button, block));
        small->addWidget(helpLabel(help, "speechToggleHelp", block));
        stack->addLayout(small);
        connect(button, &QAbstractButton::toggled, this, [this, set](bool on) {
            if (!m_refreshing)
                (m_settings.*set)(on);
        });
        return button;
    };
    m_speakReplies = toggle(tr("Speak replies"), "speakRepliesSwitch",
                            tr("Read the agent's answer aloud when a run finishes. Code, paths and markdown are left out "
                               "— you hear the prose, not the diff. Spoken on-device; nothing is uploaded."),
                            &SettingsStore::setSpeakReplies);
    m_voiceInput = toggle(tr("Hold-to-talk button"), "voiceInputSwitch",
                          tr("Adds a microphone to the prompt bar so you can dictate without opening the keyboard. "
                             "Speech is transcribed on your device; if a device can't do that offline, the button "
                             "stays off rather than uploading audio."),
                          &SettingsStore::setVoiceInput);
    return block;
}

// Fills the picker from nothing each time: the system default, then for each language a title
// followed by its voices. Clearing also loses the current entry, so the stored choice is looked up
// again at the end.
void VoiceAndFaceSection::rebuildVoices()
{
    // The cast holds because QComboBox creates a QStandardItemModel by default and this code sets
    // no other; giving the picker another model would break it.
    auto *model = static_cast<QStandardItemModel *>(m_voicePicker->model());
    model->clear();
    auto *fallback = new QStandardItem(tr("System default"));
    // An empty string still makes a valid variant. That is how this entry differs from a section
    // title, which gets no data at all and cannot be chosen.
    fallback->setData(QString(), Qt::UserRole);
    model->appendRow(fallback);
    // Without a voice output the list is empty, no groups follow, and the default stays the single
    // entry.
    const QList<SpeechVoice> voices = m_voice ? m_voice->availableVoices() : QList<SpeechVoice>{};
    for (const VoiceAndFaceText::VoiceGroup &group : VoiceAndFaceText::voiceGroups(voices)) {
        // A section title: shown, never chosen.
        auto *title = new QStandardItem(group.language);
        title->setFlags(Qt::NoItemFlags);
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        model->appendRow(title);
        for (const SpeechVoice &voice : group.voices) {
            auto *entry = new QStandardItem(voice.name);
            entry->setData(voice.identifier, Qt::UserRole);
            // The language is stored with the voice so that voiceEntries can name it without
            // searching back for the title.
            entry->setData(group.language, Qt::UserRole + 1);
            model->appendRow(entry);
        }
    }
    // A stored voice that is not installed marks no entry.
    int current = -1;
    const QString chosen = m_settings.speechVoiceID();
    // Rows count titles as well: with one language and two voices, the default is row 0, the title
    // row 1 and the voices rows 2 and 3, so choosing the second voice gives 3. The first match
    // wins.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QVariant id = model->item(row)->data(Qt::UserRole);
        if (id.isValid() && id.toString() == chosen) {
            current = row;
            break;
        }
    }
    m_voicePicker->setCurrentIndex(current);
}

// Describes the picker's rows as text, in order: a title as "[Language]", the system default as
// its bare label, and a voice as "Language: Name". The kind of row is told from its data alone:
// invalid, empty or filled.
QStringList VoiceAndFaceSection::voiceEntries() const
{
    QStringList entries;
    for (int row = 0; row < m_voicePicker->count(); ++row) {
        const QVariant id = m_voicePicker->itemData(row, Qt::UserRole);
        const QString text = m_voicePicker->itemText(row);
        if (!id.isValid())
            entries.append(QStringLiteral("[%1]").arg(text));
        else if (id.toString().isEmpty())
            entries.append(text);
        else
            entries.append(m_voicePicker->itemData(row, Qt::UserRole + 1).toString() + QStringLiteral(": ") + text);
    }
    return entries;
}

// Writes the stored settings into the controls. It can run at any time after construction and as
// often as needed, because it changes no settings itself.
void VoiceAndFaceSection::refresh()
{
    // Has to be cleared again at the end. A return in between would leave it set, and the switches
    // would then ignore the user.
    m_refreshing = true;
    const QString style = m_settings.avatarStyle();
    // Tiles compare the style themselves, so one is marked and the previous one cleared in the
    // same pass; a style without a tile marks none.
    for (FaceTile *tile : std::as_const(m_tiles))
        tile->setPicked(tile->style() == style);
    const bool droid = style == QLatin1String("droid");
    m_mascotGalleryButton->setVisible(!droid);
    m_mascotGalleryHelp->setVisible(!droid);
    m_droidGalleryButton->setVisible(droid);
    m_droidGalleryHelp->setVisible(droid);

    rebuildVoices();

    // setChecked sends toggled when the state differs, which is the case m_refreshing is there
    // for.
    m_alwaysListening->setChecked(m_settings.alwaysListening());
    m_silenceRow->setVisible(m_settings.alwaysListening());
    showNumber(m_silencePicker, m_settings.alwaysListeningIdleMinutes());
    const QString code = m_settings.voiceSendCode();
    // This help names the send code, so it is rewritten here even when only the code has changed.
    m_alwaysListeningHelp->setText(VoiceAndFaceText::alwaysListeningHelp(code));

    const bool idle = m_settings.idleChat();
    const bool ai = m_settings.idleChatAI();
    m_idleChat->setChecked(idle);
    m_idleDelayRow->setVisible(idle);
    showNumber(m_idleDelayPicker, m_settings.idleChatMinutes());
    // Hiding the container also hides the cap and usage rows, whatever their own visibility is set
    // to below. With idle chat off and AI lines on, they appear as soon as idle chat returns.
    m_idleExtras->setVisible(idle);
    m_idleAI->setChecked(ai);
    m_dailyCapRow->setVisible(ai);
    m_usedTodayRow->setVisible(ai);
    showNumber(m_dailyCapPicker, m_settings.idleChatDailyCap());
    // The count comes from the companion and has no change signal connected here, so it is brought
    // up to date by the next refresh, at the latest when the section is shown again.
    m_usedToday->setText(VoiceAndFaceText::usedToday(m_companion.countToday(), m_settings.idleChatDailyCap()));

    // Leaves the field alone while the user types, as rewriting the same text would move the
    // cursor.
    if (m_sendCode->text() != code)
        m_sendCode->setText(code);
    const auto status = VoiceAndFaceText::sendCodeStatus(code);
    // Without a status the label is hidden and keeps its old text, which is replaced before it is
    // shown again.
    m_sendCodeStatus->setVisible(status.has_value());
    if (status) {
        m_sendCodeStatus->setText(status->text);
        m_sendCodeStatus->setProperty("symbol", status->symbol);
        paintText(m_sendCodeStatus, status->active ? activeGreen : warningOrange);
    }
    m_sendCodeHelp->setText(VoiceAndFaceText::sendCodeHelp(code));
    // A warning turns the help orange; passing no colour returns it to the usual secondary look
    // once the code is acceptable.
    paintText(m_sendCodeHelp,
              VoiceAndFaceText::sendCodeHelpWarns(code) ? std::optional(warningOrange) : std::nullopt);

    const QString reply = m_settings.replyStyle();
    // In an exclusive group Qt does not let the checked button be unchecked directly. The old
    // segment changes when the new one is checked, so the order of the loop does not matter.
    for (QToolButton *segment : std::as_const(m_replyStyles))
        segment->setChecked(segment->property("value").toString() == reply);
    m_replyStyleHelp->setText(VoiceAndFaceText::replyStyleHelp(reply));
    const bool voiceOnly = m_settings.voiceOnlyOutput();
    m_screenModes[0]->setChecked(!voiceOnly);
    m_screenModes[1]->setChecked(voiceOnly);
    m_screenModeHelp->setText(VoiceAndFaceText::screenModeHelp(voiceOnly));

    m_speakReplies->setChecked(m_settings.speakReplies());
    m_voiceInput->setChecked(m_settings.voiceInput());
    m_refreshing = false;
}

// Applies the theme's colours to the widgets that do not take them from the palette. Icons and
// style sheets have the colour written into them, so they are made anew for each appearance
// change.
void VoiceAndFaceSection::restyle()
{
    // This local Palette is the theme's set of hex texts, not Qt's QPalette.
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    // The picked segment stands on the accent.
    const QString segments = QStringLiteral("QToolButton#replyStyleSegment, QToolButton#screenModeSegment { border: "
                                            "1px solid %1; padding: 3px 8px; background: transparent; }"
                                            "QToolButton#replyStyleSegment:checked, QToolButton#screenModeSegment:"
                                            "checked { background: %2; color: %3; }")
                                 .arg(Color::fromHex(palette.border).name(), accent.name(),
                                      Color::fromHex(palette.background).name());
    for (QToolButton *segment : m_replyStyles + m_screenModes)
        segment->setStyleSheet(segments);
    m_preview->setIcon(SymbolIcons::icon(QStringLiteral("play.circle"), accent));
    m_preview->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }").arg(accent.name()));
    // The hidden button is styled too, so switching between droid and another face needs no
    // restyle.
    for (QPushButton *button : {m_mascotGalleryButton, m_droidGalleryButton}) {
        button->setIcon(SymbolIcons::icon(QStringLiteral("square.grid.2x2"), accent, 12));
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: none; text-align: left; }")
                .arg(accent.name()));
    }
    update();
}

// Opens the gallery that fits the stored style, at most one of each kind at a time; asking again
// while it is open does nothing.
void VoiceAndFaceSection::openGallery()
{
    if (m_settings.avatarStyle() == QLatin1String("droid")) {
        if (m_droidGallery)
            return;
        m_droidGallery = new DroidGallerySheet(m_theme, this);
        // The sheet is deleted when closed. The test above then needs the member to turn null by
        // itself, as a QPointer does, or the gallery could not be opened a second time.
        m_droidGallery->setAttribute(Qt::WA_DeleteOnClose);
        m_droidGallery->setWindowModality(Qt::WindowModal);
        // open returns at once and blocks just the parent window, so settings and theme signals
        // keep being handled while the sheet is up.
        m_droidGallery->open();
        return;
    }
    if (m_mascotGallery)
        return;
    // The style is handed over once, so the sheet keeps showing the character it was opened for.
    m_mascotGallery = new MascotGallery(m_settings.avatarStyle(), m_theme, this);
    m_mascotGallery->setAttribute(Qt::WA_DeleteOnClose);
    m_mascotGallery->open();
}

void VoiceAndFaceSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh(); // today's count may have moved on, or a new day begun
}

void VoiceAndFaceSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A repaint is enough here: labels look up their palette roles when drawn, and the accent
    // colours arrive through restyle.
    if (event->type() == QEvent::PaletteChange)
        update();
}
