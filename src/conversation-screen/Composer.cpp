/*
 * Builds the conversation's input area and keeps it in step with the composer model, the agent
 * run, the settings and the theme. Typed text, picked commands and pictures go into the model, and
 * its change signals bring them back to the widgets, so the sync methods read the model afresh
 * instead of keeping copies. Sending goes through the model's submit(), from the Return key, the
 * button or the shortcut. A change of theme runs restyle(), which also calls the sync methods
 * whose rows carry theme colours. Dictation stays hidden until setDictation() hands over an engine
 * and a setting asks for it.
 */
#include "conversation-screen/Composer.h"

#include "chrome/ClearLayout.h"
#include "chrome/CssRgba.h"
#include "chrome/ShowText.h"
#include "chrome/Transition.h"
#include "conversation-model/AttachmentContent.h"
#include "conversation-screen/AttachmentChips.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/SystemColors.h"
#include "theme/Color.h"
#include "config/SettingsStore.h"
#include "theme/ThemeStore.h"
#include "platform/ReduceMotion.h"
#include "chrome/SymbolIcons.h"
#include "core/LaterSync.h"
#include "voice/VoiceInput.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
QColor accentAt(const ThemeStore &theme, double opacity)
{
    QColor color = Color::fromHex(theme.palette().accent);
    color.setAlphaF(opacity);
    return color;
}

// Fades a row of the composer in or out; off screen it just shows or hides.
void fadeRow(LaterPass &later, QWidget *row, bool shown)
{
    // isHidden() is the row's own flag, whatever its parents do. Hidden and not wanted gives true
    // and false, shown and wanted gives false and true: in both cases the two differ and there is
    // nothing to do.
    if (row->isHidden() != shown)
        return;
    if (!row->parentWidget() || !row->parentWidget()->isVisible())
        row->setVisible(shown);
    else if (shown)
        Transition::enter(later, row, Transition::Edge::none, Transition::ShortMs);
    else
        Transition::leave(later, row, Transition::Edge::none, Transition::ShortMs);
}

// The caption-2 text style: a step below the caption under the body text.
QFont caption2Font(const QFont &body)
{
    QFont font = body;
    // A body font of 10 points gives 8.5 points.
    font.setPointSizeF(body.pointSizeF() * 0.85);
    return font;
}

QSize scaled(int side, double scale)
{
    // Rounded to the nearest whole pixel, halves upwards for these positive sizes: 15 at a scale
    // of 1.5 is 22.5 and gives 23.
    const int scaledSide = int(std::lround(side * scale));
    return {scaledSide, scaledSide};
}
} // namespace

Composer::Composer(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_vm(vm)
    , m_composerModel(vm.composer())
{
    setObjectName(QStringLiteral("composer"));
    // A subclass of QWidget does not paint the background from its style sheet by itself; with
    // this attribute it does.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    // The attached files, and the ones still being read, as the composer sheet shows them.
    m_fileChips = new AttachmentChips(m_vm, m_theme, this);
    column->addWidget(m_fileChips);

    m_ghostRow = new QWidget(this);
    m_ghostRow->setObjectName(QStringLiteral("ghostRow"));
    m_ghostRow->setAttribute(Qt::WA_StyledBackground);
    m_ghostRow->setCursor(Qt::PointingHandCursor);
    auto *ghost = new QHBoxLayout(m_ghostRow);
    ghost->setContentsMargins(10, 6, 10, 6);
    ghost->setSpacing(6);
    m_ghostIcon = new QLabel(m_ghostRow);
    m_ghostIcon->setTextFormat(Qt::PlainText);
    m_ghostLabel = new QLabel(m_ghostRow);
    m_ghostLabel->setObjectName(QStringLiteral("ghostText"));
    m_ghostLabel->setWordWrap(true);
    m_ghostLabel->setTextFormat(Qt::PlainText);
    m_ghostAccept = new QLabel(m_ghostRow);
    m_ghostAccept->setTextFormat(Qt::PlainText);
    ghost->addWidget(m_ghostIcon, 0, Qt::AlignTop);
    ghost->addWidget(m_ghostLabel, 1);
    ghost->addWidget(m_ghostAccept, 0, Qt::AlignTop);
    // A plain widget has no clicked signal, so eventFilter() takes the mouse release on this row
    // as accepting the suggestion.
    m_ghostRow->installEventFilter(this);
    m_ghostRow->hide(); // until there is a suggestion
    column->addWidget(m_ghostRow);

    m_slashMenu = new SlashCommandMenu(m_theme, m_vm.later(), this);
    connect(m_slashMenu, &SlashCommandMenu::selected, this, &Composer::pickSlashCommand);
    column->addWidget(m_slashMenu);

    // The strip shows no scroll bars, and its height is not left to the layout: syncAttachments()
    // fixes it to the row of chips whenever that is rebuilt.
    m_imageStrip = new QScrollArea(this);
    m_imageStrip->setObjectName(QStringLiteral("imageStrip"));
    m_imageStrip->setFrameShape(QFrame::NoFrame);
    m_imageStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_imageStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_imageStrip->setWidgetResizable(true);
    m_imageStrip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_imageStrip->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_imageRow = new QWidget(m_imageStrip);
    m_imageRow->setObjectName(QStringLiteral("imageRow"));
    auto *strip = new QHBoxLayout(m_imageRow);
    strip->setContentsMargins(4, 0, 4, 0);
    strip->setSpacing(6);
    m_imageStrip->setWidget(m_imageRow);
    column->addWidget(m_imageStrip);

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    m_inputBox = new QWidget(this);
    m_inputBox->setObjectName(QStringLiteral("inputBox"));
    m_inputBox->setAttribute(Qt::WA_StyledBackground);
    auto *box = new QHBoxLayout(m_inputBox);
    box->setContentsMargins(12, 9, 12, 9);
    box->setSpacing(6);
    m_field = new QLineEdit(m_inputBox);
    m_field->setObjectName(QStringLiteral("inputField"));
    m_field->setFrame(false);
    m_field->installEventFilter(this);
    box->addWidget(m_field, 1);
    m_dictate = iconButton(QStringLiteral("dictationButton"), QStringLiteral("mic"), 16);
    m_dictate->hide(); // until a dictation engine is given and voice input is on
    // Room for the larger icon from the start: the row does not move when it grows.
    m_dictate->setIconSize(scaled(16, ListeningScale));
    // The size hint is read while the larger icon size is set, and the icon goes back to 16 only
    // afterwards. In the other order the button would be fixed to the size of the small icon and
    // the grown one would not have its room.
    m_dictate->setFixedSize(m_dictate->sizeHint());
    m_dictate->setIconSize(QSize(16, 16));
    m_dictateScale = new QPropertyAnimation(m_dictate, "iconSize", this);
    m_dictateScale->setObjectName(QStringLiteral("dictationScale"));
    m_dictateScale->setDuration(ScaleMs);
    m_dictateScale->setEasingCurve(QEasingCurve::InOutQuad);
    box->addWidget(m_dictate);
    m_attach = iconButton(QStringLiteral("attachButton"), QStringLiteral("paperclip"), 16);
    m_photo = iconButton(QStringLiteral("photoButton"), QStringLiteral("photo"), 16);
    m_expand = iconButton(QStringLiteral("expandButton"), QStringLiteral("arrow.up.left.and.arrow.down.right"), 15);
    box->addWidget(m_attach);
    box->addWidget(m_photo);
    box->addWidget(m_expand);
    inputRow->addWidget(m_inputBox, 1);
    m_send = new QToolButton(this);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setAutoRaise(true);
    m_send->setIconSize(QSize(30, 30));
    m_send->setToolTip(tr("Send"));
    inputRow->addWidget(m_send);
    column->addLayout(inputRow);
    m_unavailable = new QLabel(this);
    m_unavailable->setObjectName(QStringLiteral("dictationUnavailable"));
    m_unavailable->setTextFormat(Qt::PlainText);
    m_unavailable->hide();
    column->addWidget(m_unavailable);

    // textEdited comes from the user's editing and not from setText(), so text that the model puts
    // into the field does not travel back into the model as a new edit.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { m_composerModel.setInputText(text); });
    // Every change of the input asks again for a completion (after a pause).
    connect(&m_composerModel, &ComposerModel::inputTextChanged, this, [this] { m_composerModel.updateGhostText(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_composerModel.submit(false); });
    connect(m_send, &QToolButton::clicked, this, &Composer::sendFromButton);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut works while the focus is on the composer or on a widget inside it, and leaves
    // the key alone elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // The shortcut goes past the button itself, so it has to check that the button is enabled;
        // syncRunning() disables it during a run.
        if (m_send->isEnabled())
            sendFromButton();
    });
    connect(m_dictate, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without a toggle the click does nothing.
        if (m_toggleDictation)
            m_toggleDictation();
    });
    connect(&m_vm.settings(), &SettingsStore::voiceInputChanged, this, &Composer::syncDictation);
    connect(&m_vm.settings(), &SettingsStore::voiceOnlyOutputChanged, this, &Composer::syncDictation);
    connect(m_attach, &QToolButton::clicked, this, &Composer::filePickerRequested);
    connect(m_expand, &QToolButton::clicked, this, &Composer::expandRequested);
    connect(m_photo, &QToolButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Choose a picture"), QString(),
                                                          tr("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"));
        // Read off the window's thread and bounded, as any picked file is.
        if (!path.isEmpty())
            m_composerModel.attachFile(QUrl::fromLocalFile(path));
    });

    connect(&m_composerModel, &ComposerModel::inputTextChanged, this, &Composer::syncFromModel);
    // The running look comes a pass after the change: the line sent and the
    // run's start have their own repaint first.
    auto *runningSync = new LaterSync(m_vm.later(), this, [this] { syncRunning(); });
    connect(&m_vm.agentRun(), &AgentRun::isRunningChanged, runningSync, &LaterSync::request);
    connect(&m_composerModel, &ComposerModel::ghostTextChanged, this, &Composer::syncGhostRow);
    connect(&m_composerModel, &ComposerModel::attachmentsChanged, this, &Composer::syncAttachments);
    connect(&m_composerModel, &ComposerModel::imageAttachmentsChanged, this, &Composer::syncAttachments);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &Composer::restyle);
    // restyle() comes before syncRunning() because it makes the two send icons that syncRunning()
    // chooses from. The sync calls bring in what the models held before the signals were
    // connected.
    restyle();
    syncFromModel();
    syncRunning();
    syncGhostRow();
    syncAttachments();
}

void Composer::setDictation(VoiceInput *input, std::function<void()> toggle)
{
    // The two null arguments stand for every signal and every slot, so an engine that has been
    // replaced can no longer change the button here.
    if (m_voiceInput)
        disconnect(m_voiceInput, nullptr, this, nullptr);
    m_voiceInput = input;
    m_toggleDictation = std::move(toggle);
    if (input) {
        connect(input, &VoiceInput::isListeningChanged, this, &Composer::syncDictation);
        connect(input, &VoiceInput::unavailableChanged, this, &Composer::syncDictation);
    }
    // This runs for a null input too: nothing is offered then, and the button and the message
    // under the input are hidden.
    syncDictation();
}

void Composer::syncDictation()
{
    const SettingsStore &settings = m_vm.settings();
    // An engine is required, and either of the two settings is enough. The later lines ask the
    // engine for its state only when this is true, which also guards them against a null engine.
    const bool offered = m_voiceInput && (settings.voiceInput() || settings.voiceOnlyOutput());
    const bool listening = offered && m_voiceInput->isListening();
    m_dictate->setVisible(offered);
    m_dictate->setEnabled(!m_vm.agentRun().isRunning());
    const QString label = listening ? tr("Stop dictation") : tr("Dictate");
    m_dictate->setToolTip(label);
    m_dictate->setAccessibleName(label);
    // The name is kept as a property of the button, and the icon below is made from it, so the two
    // cannot differ.
    m_dictate->setProperty("symbol", listening ? QStringLiteral("mic.fill") : QStringLiteral("mic"));
    // Drawn at the larger size, so that it stays sharp as it grows.
    const QSize large = scaled(16, ListeningScale);
    m_dictate->setIcon(SymbolIcons::icon(m_dictate->property("symbol").toString(),
                                         listening ? SystemColors::red() : accentAt(m_theme, 0.8), large.width()));
    const QSize target = listening ? large : QSize(16, 16);
    // While the animation runs, the icon is at some size between the two, so the size it is
    // heading for is compared instead. Comparing the current size would make a sync in mid-growth,
    // such as one from a theme change, stop the animation and start it over towards the same size.
    const bool targetChanged = m_dictateScale->state() == QAbstractAnimation::Running
                                   ? m_dictateScale->endValue().toSize() != target
                                   : m_dictate->iconSize() != target;
    if (targetChanged) {
        m_dictateScale->stop();
        if (m_dictate->isVisible() && !reduceMotion()) {
            // Starting from the present size lets a change of direction go on from where the icon
            // is: dictation stopped halfway through the growth shrinks from that halfway size,
            // without a jump.
            m_dictateScale->setStartValue(m_dictate->iconSize());
            m_dictateScale->setEndValue(target);
            m_dictateScale->start();
        } else {
            // A hidden button, or a user who wants less motion, gets the final size at once.
            m_dictate->setIconSize(target);
        }
    }
    // The message goes away together with the offer, so switching voice input off does not leave
    // an old reason standing.
    const QString reason = offered ? m_voiceInput->unavailable() : QString();
    m_unavailable->setText(reason);
    m_unavailable->setVisible(!reason.isEmpty());
}

// The button gets no icon here. The symbol's name is stored as a property, and restyle() or
// syncDictation() draws the icon from it in the theme's current colour.
QToolButton *Composer::iconButton(const QString &name, const QString &symbol, int size)
{
    auto *button = new QToolButton(m_inputBox);
    button->setObjectName(name);
    button->setProperty("symbol", symbol);
    button->setAutoRaise(true);
    button->setIconSize(QSize(size, size));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void Composer::restyle()
{
    const Palette palette = m_theme.palette();
    // The rule is bound to the object name, because a bare background rule would be inherited by
    // the widgets inside the composer.
    setStyleSheet(
        QStringLiteral("#composer { background: %1; }").arg(Color::hexString(Color::fromHex(palette.background))));
    restyleInputBox();
    m_field->setFont(m_theme.font(1.0));
    for (QToolButton *button : {m_attach, m_photo, m_expand})
        button->setIcon(SymbolIcons::icon(button->property("symbol").toString(), accentAt(m_theme, 0.8),
                                          button->iconSize().width()));
    // Both looks of the send button are prepared here, so the start or end of a run merely swaps
    // icons. The current run state decides which one shows now, as the theme may change during a
    // run.
    m_sendIcon = SymbolIcons::icon(QStringLiteral("arrow.up.circle.fill"), accentAt(m_theme, 1.0), 30);
    m_sendRunningIcon = SymbolIcons::icon(QStringLiteral("arrow.up.circle.fill"), accentAt(m_theme, 0.3), 30);
    m_send->setIcon(m_vm.agentRun().isRunning() ? m_sendRunningIcon : m_sendIcon);
    m_ghostRow->setStyleSheet(
        QStringLiteral("#ghostRow { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(Color::hexString(Color::fromHex(palette.surface)), cssRgba(accentAt(m_theme, 0.25))));
    // A label shows the pixmap as it is given, so the screen's pixel ratio is passed along to keep
    // the symbol sharp on dense screens.
    m_ghostIcon->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("wand.and.sparkles"), accentAt(m_theme, 0.5), 11, devicePixelRatioF()));
    m_ghostAccept->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("arrow.up.left"), accentAt(m_theme, 0.7), 11, devicePixelRatioF()));
    m_ghostLabel->setFont(m_theme.font(1.0));
    m_ghostLabel->setStyleSheet(QStringLiteral("color: %1;").arg(cssRgba(accentAt(m_theme, 0.6))));
    m_unavailable->setStyleSheet(QStringLiteral("color: %1; padding: 2px 4px;").arg(cssRgba(accentAt(m_theme, 0.6))));
    syncSlashMenu();
    // The chips hold their colours in pixmaps and style sheets made when they were built, so a new
    // theme means building them again.
    syncAttachments();
    syncDictation();
}

// The box's border follows the field's focus; nothing else of the composer does.
void Composer::restyleInputBox()
{
    const Palette palette = m_theme.palette();
    const bool focused = m_field->hasFocus();
    // The width is a number with or without a fraction: focused it gives 1.5px in the full accent,
    // otherwise 1px with the accent at 0.35.
    const QString sheet
        = QStringLiteral("#inputBox { background: %1; border: %2px solid %3; border-radius: 12px; }"
                         "QLineEdit { background: transparent; color: %4; selection-background-color: %5; }")
              .arg(Color::hexString(Color::fromHex(palette.surface)))
              .arg(focused ? 1.5 : 1.0)
              .arg(focused ? cssRgba(accentAt(m_theme, 1.0)) : cssRgba(accentAt(m_theme, 0.35)),
                   Color::hexString(Color::fromHex(palette.plain)), cssRgba(accentAt(m_theme, 0.4)));
    // A new sheet polishes the box and all it holds again.
    if (m_inputBox->styleSheet() != sheet)
        m_inputBox->setStyleSheet(sheet);
}

void Composer::syncFromModel()
{
    // This also runs after the user's own typing, since that changes the model as well.
    showText(m_field, m_composerModel.inputText());
    syncSlashMenu();
}

void Composer::syncRunning()
{
    const bool running = m_vm.agentRun().isRunning();
    m_field->setPlaceholderText(QString::fromUtf8(running ? RunningPlaceholder : IdlePlaceholder));
    // The text field is left out on purpose of this list: it stays enabled, so the next message
    // can be written while a run goes on.
    for (QToolButton *button : {m_attach, m_photo, m_expand, m_send})
        button->setEnabled(!running);
    m_send->setIcon(running ? m_sendRunningIcon : m_sendIcon);
    // The dictation button is set whether it is visible or not; syncDictation() applies the same
    // rule when it runs for other reasons.
    m_dictate->setEnabled(!running);
}

QList<SlashSpec> Composer::slashMatches() const
{
    return SlashSpec::matches(m_composerModel.inputText());
}

void Composer::syncSlashMenu()
{
    const QList<SlashSpec> matches = slashMatches();
    // The matches are handed over before the menu is presented, so it opens with the current list.
    // No matches means that it is put away.
    m_slashMenu->setMatches(matches);
    m_slashMenu->present(!matches.isEmpty());
}

void Composer::pickSlashCommand(const SlashSpec &spec)
{
    // A command named help becomes "/help " with a space at the end, ready for an argument. The
    // text goes to the model, whose change signal updates the field and the menu.
    m_composerModel.setInputText(QStringLiteral("/") + spec.name + u' ');
    m_field->setFocus();
}

void Composer::syncGhostRow()
{
    const QString ghost = m_composerModel.ghostText();
    // A row on its way out keeps its last words while it fades.
    if (!ghost.isEmpty())
        m_ghostLabel->setText(QStringLiteral("…") + ghost);
    fadeRow(m_vm.later(), m_ghostRow, !ghost.isEmpty());
}

void Composer::acceptGhostText()
{
    m_composerModel.acceptGhostText();
}

void Composer::sendFromButton()
{
    // The focus is given up first, and the text is submitted in a later turn of the event loop,
    // when the field has dealt with losing it. With this as the timer's context, nothing is
    // submitted if the composer is destroyed in between.
    m_field->clearFocus();
    QTimer::singleShot(0, this, [this] { m_composerModel.submit(false); });
}

void Composer::removeImageAttachment(const QUuid &id)
{
    QList<ImageAttachment> images = m_composerModel.imageAttachments();
    // The edit is made on a local copy and the whole list is then set again, which is how the
    // model learns of it. An id that is not in the list removes nothing.
    images.removeIf([&](const ImageAttachment &image) { return image.id == id; });
    m_composerModel.setImageAttachments(images);
}

void Composer::attachPicture(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    // Pictures from the library go the way picked picture files go.
    const auto thumbnail = AttachmentContent::jpegThumbnail(data, AttachmentContent::MaxImagePixelSize);
    const auto kind = AttachmentContent::pictureKind(data);
    // Bytes that are no picture the agent can take are not sent as one.
    if (!thumbnail && !kind)
        return;
    QList<ImageAttachment> images = m_composerModel.imageAttachments();
    // The JPEG made from the picture is preferred, with its size bounded. When none could be made,
    // the bytes go as they came, under the media type recognised in them; the check above ensures
    // that kind holds a value in that case.
    images.append(thumbnail ? ImageAttachment::make(QStringLiteral("image"), QStringLiteral("image/jpeg"), *thumbnail)
                            : ImageAttachment::make(QStringLiteral("image"), kind->mediaType, data));
    m_composerModel.setImageAttachments(images);
}

void Composer::syncAttachments()
{
    // The cast relies on the constructor, which gives this row a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(m_imageRow->layout());
    // This can run inside the click of a chip's own remove button, by way of the model's change
    // signal, so that button has to outlive the call.
    clearLayoutLater(row);
    for (const ImageAttachment &image : m_composerModel.imageAttachments()) {
        QWidget *chip = makeImageChip(image);
        chip->show(); // counted by the row's size now, not on the next turn
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    // The stretch takes up the width left over, so the chips keep their own width and stay
    // together at the start of the row.
    row->addStretch(1);
    // The height is measured after the chips are in the row, since it follows from the tallest of
    // them.
    m_imageStrip->setFixedHeight(row->sizeHint().height());
    m_imageStrip->setVisible(!m_composerModel.imageAttachments().isEmpty());
}

// A capsule of the picture symbol, the picture's name and a button that
// takes the picture off again.
QWidget *Composer::makeImageChip(const ImageAttachment &image)
{
    auto *chip = new QWidget(m_imageRow);
    chip->setObjectName(QStringLiteral("imageChip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    const QFont caption = caption2Font(font());
    // Two pixels less than the text's height: a caption 15 pixels high gets a symbol of 13.
    const int symbolSide = QFontMetrics(caption).height() - 2;
    auto *symbol = new QLabel(chip);
    symbol->setObjectName(QStringLiteral("imageChipSymbol"));
    symbol->setProperty("symbol", QStringLiteral("photo"));
    symbol->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("photo"), accentAt(m_theme, 1.0), symbolSide, devicePixelRatioF()));
    auto *name = new QLabel(image.name, chip);
    name->setObjectName(QStringLiteral("imageChipName"));
    // A name that happens to contain markup is shown letter by letter instead of being formatted.
    name->setTextFormat(Qt::PlainText);
    name->setFont(caption);
    auto *remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("removeImageChip"));
    remove->setProperty("symbol", QStringLiteral("xmark.circle.fill"));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIconSize(QSize(symbolSide, symbolSide));
    remove->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), accentAt(m_theme, 1.0), symbolSide));
    remove->setToolTip(tr("Remove"));
    remove->setAccessibleName(tr("Remove %1").arg(image.name));
    // The click comes long after this call, when the image referred to may be gone from the
    // model's list, so the id is copied for the handler.
    const QUuid id = image.id;
    connect(remove, &QToolButton::clicked, this, [this, id] { removeImageAttachment(id); });
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addWidget(remove, 0, Qt::AlignVCenter);
    // A capsule: the corners are half the chip's height.
    const int height = std::max(QFontMetrics(caption).height(), symbolSide) + 8;
    // The 8 added above are the row's margins, 4 at the top and 4 at the bottom. With a caption 15
    // pixels high the chip is 23 high, and the whole-number division below gives a radius of 11.
    chip->setFixedHeight(height);
    chip->setStyleSheet(QStringLiteral("#imageChip { background: %1; border-radius: %2px; }"
                                       "#imageChip QLabel { color: %3; background: transparent; }"
                                       "#imageChip QToolButton { border: none; background: transparent; padding: 0; }")
                            .arg(cssRgba(accentAt(m_theme, 0.12)))
                            .arg(height / 2)
                            .arg(cssRgba(accentAt(m_theme, 1.0))));
    return chip;
}

bool Composer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ghostRow && event->type() == QEvent::MouseButtonRelease) {
        acceptGhostText();
        // Returning true ends the handling of this release, so it goes no further than the row.
        return true;
    }
    // The restyling waits for a later turn, because a new style sheet polishes the field again and
    // that should not happen in the middle of its own focus event.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QTimer::singleShot(0, this, &Composer::restyleInputBox);
    // The focus events pass on from here, so the field still handles them itself.
    return QWidget::eventFilter(watched, event);
}
