#include "conversation-screen/AttachmentChips.h"

#include "chrome/ClearLayout.h"
#include "chrome/CssRgba.h"
#include "chrome/SymbolIcons.h"
#include "conversation-model/TerminalViewModel.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

QString chipColour(const QString &hex, double opacity)
{
    return cssRgba(Color::withOpacity(Color::fromHex(hex), opacity));
}

} // namespace

AttachmentChips::AttachmentChips(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent)
    : QScrollArea(parent)
    , m_theme(theme)
    , m_vm(vm)
    , m_composerModel(vm.composer())
    , m_row(new QWidget)
    , m_layout(new QHBoxLayout(m_row))
{
    setObjectName(QStringLiteral("attachmentChips"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_layout->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setWidget(m_row);
    // The sheet's or the screen's background shows around the capsules.
    viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    connect(&m_composerModel, &ComposerModel::attachmentsChanged, this, &AttachmentChips::rebuild);
    connect(&m_composerModel, &ComposerModel::pendingAttachmentsChanged, this, &AttachmentChips::rebuild);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &AttachmentChips::rebuild);
    rebuild();
}

QString AttachmentChips::symbolFor(const QString &name)
{
    return name.toLower().endsWith(QLatin1String(".pdf")) ? QStringLiteral("doc.richtext") : QStringLiteral("doc.text");
}

void AttachmentChips::rebuild()
{
    clearLayoutLater(m_layout); // a chip may be removing itself
    for (const PromptAttachment &file : m_composerModel.attachments())
        add(chip(symbolFor(file.name), file.name, &file.id));
    for (const PendingAttachment &file : m_composerModel.pendingAttachments()) {
        const QString text = file.progress.isEmpty() ? file.name + QStringLiteral(" …")
                                                     : file.name + QStringLiteral(" — ") + file.progress;
        add(chip(QStringLiteral("doc"), text, nullptr));
    }
    m_layout->addStretch(1);
    const bool any = !m_composerModel.attachments().isEmpty() || !m_composerModel.pendingAttachments().isEmpty();
    setVisible(any);
    setFixedHeight(m_row->sizeHint().height());
}

void AttachmentChips::add(QWidget *chip)
{
    m_layout->addWidget(chip);
    // Shown now rather than when the layout gets to it, so that the row's
    // height counts it.
    chip->show();
}

QWidget *AttachmentChips::chip(const QString &symbol, const QString &text, const QUuid *removable)
{
    const Palette palette = m_theme.palette();
    auto *chip = new QWidget(m_row);
    chip->setObjectName(QStringLiteral("attachmentChip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chip->setStyleSheet(QStringLiteral("#attachmentChip { background: %1; border: 1px solid %2; border-radius: 13px; }"
                                       "QLabel { color: %3; background: transparent; }")
                            .arg(Color::hexString(Color::fromHex(palette.surface)), chipColour(palette.accent, 0.25),
                                 Color::hexString(Color::fromHex(palette.accent))));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(4);
    auto *icon = new QLabel(chip);
    icon->setPixmap(SymbolIcons::pixmap(symbol, Color::fromHex(palette.accent), 11, devicePixelRatioF()));
    row->addWidget(icon);
    auto *name = new QLabel(text, chip);
    name->setObjectName(QStringLiteral("chipName"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(m_theme.font(0.8));
    row->addWidget(name);
    if (removable) {
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("chipRemove"));
        remove->setAutoRaise(true);
        remove->setToolTip(tr("Remove"));
        remove->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), QColor(Qt::gray), 11));
        remove->setIconSize(QSize(11, 11));
        const QUuid id = *removable;
        connect(remove, &QToolButton::clicked, this, [this, id] {
            QList<PromptAttachment> files = m_composerModel.attachments();
            files.removeIf([&](const PromptAttachment &file) { return file.id == id; });
            m_composerModel.setAttachments(files);
        });
        row->addWidget(remove);
    }
    return chip;
}
