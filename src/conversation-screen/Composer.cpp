#include "conversation-screen/Composer.h"

#include "conversation-model/AttachmentContent.h"
#include "conversation-screen/AttachmentChips.h"
#include "conversation-model/TerminalViewModel.h"
#include "core/Color.h"
#include "core/SettingsStore.h"
#include "core/ThemeStore.h"
#include "render/SymbolIcons.h"
#include "voice/VoiceInput.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QColor accentAt(double opacity)
{
    QColor color = Color::fromHex(ThemeStore::shared().palette().accent);
    color.setAlphaF(opacity);
    return color;
}

QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}
} // namespace

Composer::Composer(TerminalViewModel &vm, QWidget *parent)
    : QWidget(parent)
    , m_vm(vm)
{
    setObjectName(QStringLiteral("composer"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    // The attached files, and the ones still being read, as the composer sheet shows them.
    m_fileChips = new AttachmentChips(m_vm, this);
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
    m_ghostRow->installEventFilter(this);
    column->addWidget(m_ghostRow);

    m_slashMenu = new SlashCommandMenu(this);
    connect(m_slashMenu, &SlashCommandMenu::selected, this, &Composer::pickSlashCommand);
    column->addWidget(m_slashMenu);

    m_imageStrip = new QWidget(this);
    m_imageStrip->setObjectName(QStringLiteral("imageStrip"));
    auto *strip = new QHBoxLayout(m_imageStrip);
    strip->setContentsMargins(4, 0, 4, 0);
    strip->setSpacing(6);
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

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { m_vm.setInputText(text); });
    // Every change of the input asks again for a completion (after a pause).
    connect(&m_vm, &TerminalViewModel::inputTextChanged, this, [this] { m_vm.updateGhostText(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_vm.submit(false); });
    connect(m_send, &QToolButton::clicked, this, &Composer::sendFromButton);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (m_send->isEnabled())
            sendFromButton();
    });
    connect(m_dictate, &QToolButton::clicked, this, [this] {
        if (m_toggleDictation)
            m_toggleDictation();
    });
    connect(&SettingsStore::shared(), &SettingsStore::voiceInputChanged, this, &Composer::syncDictation);
    connect(&SettingsStore::shared(), &SettingsStore::voiceOnlyOutputChanged, this, &Composer::syncDictation);
    connect(m_attach, &QToolButton::clicked, this, &Composer::filePickerRequested);
    connect(m_expand, &QToolButton::clicked, this, &Composer::expandRequested);
    connect(m_photo, &QToolButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Choose a picture"), QString(),
                                                          tr("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"));
        if (path.isEmpty())
            return;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            attachPicture(file.readAll());
    });

    connect(&m_vm, &TerminalViewModel::inputTextChanged, this, &Composer::syncFromModel);
    connect(&m_vm, &TerminalViewModel::isRunningChanged, this, &Composer::syncRunning);
    connect(&m_vm, &TerminalViewModel::ghostTextChanged, this, &Composer::syncGhostRow);
    connect(&m_vm, &TerminalViewModel::attachmentsChanged, this, &Composer::syncAttachments);
    connect(&m_vm, &TerminalViewModel::imageAttachmentsChanged, this, &Composer::syncAttachments);
    connect(&ThemeStore::shared(), &ThemeStore::appearanceChanged, this, &Composer::restyle);
    restyle();
    syncFromModel();
    syncRunning();
    syncGhostRow();
    syncAttachments();
}

void Composer::setDictation(VoiceInput *input, std::function<void()> toggle)
{
    if (m_voiceInput)
        disconnect(m_voiceInput, nullptr, this, nullptr);
    m_voiceInput = input;
    m_toggleDictation = std::move(toggle);
    if (input) {
        connect(input, &VoiceInput::isListeningChanged, this, &Composer::syncDictation);
        connect(input, &VoiceInput::unavailableChanged, this, &Composer::syncDictation);
    }
    syncDictation();
}

void Composer::syncDictation()
{
    const SettingsStore &settings = SettingsStore::shared();
    const bool offered = m_voiceInput && (settings.voiceInput() || settings.voiceOnlyOutput());
    const bool listening = offered && m_voiceInput->isListening();
    m_dictate->setVisible(offered);
    m_dictate->setEnabled(!m_vm.isRunning());
    const QString label = listening ? tr("Stop dictation") : tr("Dictate");
    m_dictate->setToolTip(label);
    m_dictate->setAccessibleName(label);
    m_dictate->setProperty("symbol", listening ? QStringLiteral("mic.fill") : QStringLiteral("mic"));
    m_dictate->setIconSize(listening ? QSize(18, 18) : QSize(16, 16)); // a little larger while it listens
    m_dictate->setIcon(SymbolIcons::icon(m_dictate->property("symbol").toString(),
                                         listening ? QColor(0xff, 0x3b, 0x30) : accentAt(0.8),
                                         m_dictate->iconSize().width()));
    const QString reason = offered ? m_voiceInput->unavailable() : QString();
    m_unavailable->setText(reason);
    m_unavailable->setVisible(!reason.isEmpty());
}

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
    const Palette palette = ThemeStore::shared().palette();
    const QString accent = css(accentAt(1.0));
    const bool focused = m_field->hasFocus();
    setStyleSheet(
        QStringLiteral("#composer { background: %1; }").arg(Color::hexString(Color::fromHex(palette.background))));
    m_inputBox->setStyleSheet(
        QStringLiteral("#inputBox { background: %1; border: %2px solid %3; border-radius: 12px; }"
                       "QLineEdit { background: transparent; color: %4; selection-background-color: %5; }")
            .arg(Color::hexString(Color::fromHex(palette.surface)))
            .arg(focused ? 1.5 : 1.0)
            .arg(focused ? accent : css(accentAt(0.35)), Color::hexString(Color::fromHex(palette.plain)),
                 css(accentAt(0.4))));
    m_field->setFont(ThemeStore::shared().font(1.0));
    for (QToolButton *button : {m_attach, m_photo, m_expand})
        button->setIcon(
            SymbolIcons::icon(button->property("symbol").toString(), accentAt(0.8), button->iconSize().width()));
    m_send->setIcon(
        SymbolIcons::icon(QStringLiteral("arrow.up.circle.fill"), accentAt(m_vm.isRunning() ? 0.3 : 1.0), 30));
    m_ghostRow->setStyleSheet(QStringLiteral("#ghostRow { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                  .arg(Color::hexString(Color::fromHex(palette.surface)), css(accentAt(0.25))));
    m_ghostIcon->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("wand.and.sparkles"), accentAt(0.5), 11, devicePixelRatioF()));
    m_ghostAccept->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("arrow.up.left"), accentAt(0.7), 11, devicePixelRatioF()));
    m_ghostLabel->setFont(ThemeStore::shared().font(1.0));
    m_ghostLabel->setStyleSheet(QStringLiteral("color: %1;").arg(css(accentAt(0.6))));
    m_unavailable->setStyleSheet(QStringLiteral("color: %1; padding: 2px 4px;").arg(css(accentAt(0.6))));
    syncSlashMenu();
    syncAttachments();
    syncDictation();
}

void Composer::syncFromModel()
{
    if (m_field->text() != m_vm.inputText())
        m_field->setText(m_vm.inputText());
    syncSlashMenu();
}

void Composer::syncRunning()
{
    const bool running = m_vm.isRunning();
    m_field->setPlaceholderText(QString::fromUtf8(running ? RunningPlaceholder : IdlePlaceholder));
    for (QToolButton *button : {m_attach, m_photo, m_expand, m_send})
        button->setEnabled(!running);
    m_send->setIcon(SymbolIcons::icon(QStringLiteral("arrow.up.circle.fill"), accentAt(running ? 0.3 : 1.0), 30));
    m_dictate->setEnabled(!running);
}

QList<SlashSpec> Composer::slashMatches() const
{
    return SlashSpec::matches(m_vm.inputText());
}

void Composer::syncSlashMenu()
{
    const QList<SlashSpec> matches = slashMatches();
    m_slashMenu->setMatches(matches);
    m_slashMenu->present(!matches.isEmpty());
}

void Composer::pickSlashCommand(const SlashSpec &spec)
{
    m_vm.setInputText(QStringLiteral("/") + spec.name + u' ');
    m_field->setFocus();
}

void Composer::syncGhostRow()
{
    const QString ghost = m_vm.ghostText();
    m_ghostLabel->setText(QStringLiteral("…") + ghost);
    m_ghostRow->setVisible(!ghost.isEmpty());
}

void Composer::acceptGhostText()
{
    m_vm.acceptGhostText();
}

void Composer::sendFromButton()
{
    m_field->clearFocus();
    QTimer::singleShot(0, this, [this] { m_vm.submit(false); });
}

void Composer::removeImageAttachment(const QUuid &id)
{
    QList<ImageAttachment> images = m_vm.imageAttachments();
    images.removeIf([&](const ImageAttachment &image) { return image.id == id; });
    m_vm.setImageAttachments(images);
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
    QList<ImageAttachment> images = m_vm.imageAttachments();
    images.append(thumbnail ? ImageAttachment::make(QStringLiteral("image"), QStringLiteral("image/jpeg"), *thumbnail)
                            : ImageAttachment::make(QStringLiteral("image"), kind->mediaType, data));
    m_vm.setImageAttachments(images);
}

void Composer::syncAttachments()
{
    const QString chip = QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 4px 8px;")
                             .arg(css(accentAt(0.12)), css(accentAt(1.0)));
    clearLayout(m_imageStrip->layout());
    for (const ImageAttachment &image : m_vm.imageAttachments()) {
        auto *button = new QToolButton(m_imageStrip);
        button->setObjectName(QStringLiteral("imageChip"));
        button->setText(image.name);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), accentAt(1.0), 11));
        button->setLayoutDirection(Qt::RightToLeft);
        button->setToolTip(tr("Remove"));
        button->setStyleSheet(QStringLiteral("QToolButton {") + chip + QStringLiteral("border: none; }"));
        const QUuid id = image.id;
        connect(button, &QToolButton::clicked, this, [this, id] { removeImageAttachment(id); });
        m_imageStrip->layout()->addWidget(button);
    }
    static_cast<QHBoxLayout *>(m_imageStrip->layout())->addStretch(1);
    m_imageStrip->setVisible(!m_vm.imageAttachments().isEmpty());
}

bool Composer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ghostRow && event->type() == QEvent::MouseButtonRelease) {
        acceptGhostText();
        return true;
    }
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QTimer::singleShot(0, this, &Composer::restyle);
    return QWidget::eventFilter(watched, event);
}
