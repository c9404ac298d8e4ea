#include "workspace-screen/FileRowDelegate.h"

#include "chrome/SymbolIcons.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "workspace/FileBrowserModel.h"
#include "workspace/FileTreeItemModel.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int IconColumn = 18;
constexpr int IconSize = 15;
constexpr int Spacing = 6;
constexpr int PadX = 8;
constexpr int PadY = 4;
constexpr qreal Radius = 6;

} // namespace

FileRowDelegate::FileRowDelegate(const FileBrowserModel &model, ThemeStore &theme, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_theme(theme)
{
}

void FileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Palette palette = m_theme.palette();
    const QString path = index.data(FileTreeItemModel::PathRole).toString();
    const bool isDirectory = index.data(FileTreeItemModel::IsDirectoryRole).toBool();
    const bool selected = m_model.selectedFile() == path;
    const QColor accent = Color::fromHex(palette.accent);
    QColor secondary = Color::fromHex(palette.plain);
    secondary.setAlphaF(0.6f);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(option.rect).adjusted(0, 1, 0, -1), Radius, Radius);
        painter->fillPath(fill, accent);
    }
    const QColor iconColor = selected ? QColor(Qt::white) : isDirectory ? accent : secondary;
    const QRect content = option.rect.adjusted(PadX, PadY, -PadX, -PadY);
    const QRect iconRect(content.left() + (IconColumn - IconSize) / 2, content.center().y() - IconSize / 2 + 1,
                         IconSize, IconSize);
    const QString symbol = index.data(FileTreeItemModel::IconNameRole).toString();
    painter->drawPixmap(iconRect,
                        SymbolIcons::pixmap(symbol, iconColor, IconSize, painter->device()->devicePixelRatioF()));
    const QRect textRect = content.adjusted(IconColumn + Spacing, 0, 0, 0);
    painter->setPen(selected ? QColor(Qt::white) : Color::fromHex(palette.plain));
    painter->setFont(option.font);
    const QString name = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, name);
    painter->restore();
}

QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = PadX * 2 + IconColumn + Spacing + option.fontMetrics.horizontalAdvance(index.data().toString());
    return {width, qMax(option.fontMetrics.height(), IconSize) + PadY * 2};
}
