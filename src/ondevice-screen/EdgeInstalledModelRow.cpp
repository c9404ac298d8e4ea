/*
 * Draws one installed file as a fixed snapshot: name, symbol, size and warnings are worked out
 * once in the constructor from the file's id. Nothing here listens for changes, so the owner
 * replaces the row when the list changes. The remove button only asks the downloader to delete; it
 * does not take the row away itself.
 */
#include "ondevice-screen/EdgeInstalledModelRow.h"

#include "chrome/SymbolIcons.h"
#include "ondevice-screen/EdgePageStyle.h"
#include "ondevice/EdgeModelDownloader.h"
#include "ondevice/EdgeModelFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Built-in presets are searched before custom ones, so a built-in wins if both use the same id. No
// match means the file is known by its id alone.
std::optional<EdgeModelPreset> presetFor(const QString &id, const EdgeModelDownloader &downloader)
{
    QList<EdgeModelPreset> presets = EdgeModelDownloader::allPresets();
    presets.append(downloader.customPresets());
    for (const EdgeModelPreset &preset : presets) {
        if (preset.id == id)
            return preset;
    }
    return std::nullopt;
}

} // namespace

EdgeInstalledModelRow::EdgeInstalledModelRow(const QString &id, EdgeModelDownloader &downloader, QWidget *parent)
    : QWidget(parent)
{
    using namespace EdgePageStyle;
    setObjectName(u"installedModel:"_qs + id);
    const std::optional<EdgeModelPreset> preset = presetFor(id, downloader);
    const qint64 size = downloader.installedFileSize(id);
    const bool sharded = EdgeModelFormat::isSharded(id);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto *icon = symbol(preset ? preset->badgeIcon : QStringLiteral("cpu"), sharded ? orange : accent(this), 22, this);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    QLabel *name = text(preset ? preset->displayName : id, Subheadline, QPalette::Text, this);
    name->setObjectName(QStringLiteral("installedName"));
    QFont bold = name->font();
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    // Caps the name at two lines plus 2 pixels of slack: a line spacing of 16 gives 34 pixels.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(name);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(6);
    // A size of zero or less adds no label, rather than showing an empty figure.
    if (size >= 1)
        facts->addWidget(text(EdgeModelFormat::sizeLabel(size), Caption2, QPalette::PlaceholderText, this));
    // A file from a custom preset has a preset too, so this marks only ids that neither list
    // knows.
    if (!preset)
        facts->addWidget(text(tr("custom / sideloaded"), Caption2, QPalette::PlaceholderText, this));
    facts->addStretch(1);
    column->addLayout(facts);
    if (sharded)
        column->addWidget(label(QStringLiteral("exclamationmark.triangle.fill"),
                                tr("Sharded file — needs all shards to load."), orange, Caption2, this));
    row->addLayout(column, 1);

    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("removeModel"));
    m_remove->setToolTip(tr("Remove"));
    m_remove->setAccessibleName(tr("Remove"));
    m_remove->setIcon(SymbolIcons::icon(QStringLiteral("trash"), red, 16));
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 6px; padding: 4px; }").arg(red.name()));
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    // The id is copied but the downloader is held by reference, so it must outlive the row.
    connect(m_remove, &QToolButton::clicked, this, [&downloader, id] { downloader.deleteModel(id); });
}
