#include "workspace-screen/ProjectHeader.h"

#include "chrome/RowInput.h"
#include "theme/Color.h"
#include "project/ProjectStore.h"
#include "theme/ThemeStore.h"
#include "chrome/SymbolIcons.h"
#include "chrome/ElidedLabel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QColor projectSymbolColor = QColor::fromRgbF(0.55f, 0.72f, 1.0f);
const QString WarningMark = QStringLiteral("\u26A0\uFE0E");

} // namespace

ProjectHeader::ProjectHeader(ProjectStore &project, ThemeStore &theme, QWidget *parent)
    : QFrame(parent)
    , m_project(project)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("projectHeader"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14 + 3, 10, 14, 10);
    row->setSpacing(8);
    m_symbol = new QLabel(this);
    row->addWidget(m_symbol);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    m_caption = new QLabel(tr("PROJECT"), this);
    QFont caption = m_caption->font();
    caption.setPixelSize(10);
    caption.setBold(true);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    m_caption->setFont(caption);
    lines->addWidget(m_caption);
    m_name = new ElidedLabel(this);
    m_name->setObjectName(QStringLiteral("projectLabel"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF() * 0.92);
    mono.setWeight(QFont::DemiBold);
    m_name->setFont(mono);
    lines->addWidget(m_name);
    m_detail = new ElidedLabel(this);
    m_detail->setObjectName(QStringLiteral("projectDetail"));
    QFont small = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    small.setPixelSize(10);
    m_detail->setFont(small);
    lines->addWidget(m_detail);
    row->addLayout(lines, 1);
    m_switch = new QLabel(tr("Switch"), this);
    QFont switchFont = m_switch->font();
    switchFont.setPointSizeF(switchFont.pointSizeF() * 0.85);
    switchFont.setWeight(QFont::DemiBold);
    m_switch->setFont(switchFont);
    row->addWidget(m_switch);
    m_chevrons = new QLabel(this);
    row->addWidget(m_chevrons);

    connect(&m_project, &ProjectStore::urlChanged, this, &ProjectHeader::showProject);
    connect(&m_project, &ProjectStore::isExternalChanged, this, &ProjectHeader::showProject);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &ProjectHeader::showProject);
    showProject();
}

QLabel *ProjectHeader::nameLabel() const
{
    return m_name;
}

void ProjectHeader::showProject()
{
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    const bool external = m_project.isExternal();
    m_symbol->setPixmap(SymbolIcons::pixmap(external ? QStringLiteral("folder.fill.badge.person.crop")
                                                     : QStringLiteral("internaldrive"),
                                            projectSymbolColor, 18, devicePixelRatioF()));
    m_caption->setStyleSheet(QStringLiteral("color: %1;").arg(palette.info));
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(palette.plain));
    m_name->setFullText(m_project.locationLabel(), Qt::ElideMiddle);
    const QString detail = m_project.locationDetail();
    QColor secondary = Color::fromHex(palette.plain);
    secondary.setAlphaF(0.6f);
    m_detail->setStyleSheet(
        QStringLiteral("color: %1;").arg(external ? secondary.name(QColor::HexArgb) : QStringLiteral("#ff9500")));
    m_detail->setFullText(detail, detail.startsWith(WarningMark) ? Qt::ElideRight : Qt::ElideLeft);
    m_switch->setStyleSheet(QStringLiteral("color: %1;").arg(palette.accent));
    m_chevrons->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("chevron.up.chevron.down"), accent, 11, devicePixelRatioF()));
    QFrame::update();
}

void ProjectHeader::paintEvent(QPaintEvent *event)
{
    const Palette palette = m_theme.palette();
    QPainter painter(this);
    painter.fillRect(rect(), Color::fromHex(palette.surface));
    painter.fillRect(QRect(0, 0, 3, height()), Color::fromHex(palette.accent));
    painter.fillRect(QRect(0, height() - 1, width(), 1), Color::fromHex(palette.border));
    QFrame::paintEvent(event);
}

void ProjectHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (RowInput::isClick(*this, *event))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}
