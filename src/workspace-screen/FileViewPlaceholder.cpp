#include "workspace-screen/FileViewPlaceholder.h"

#include "core/DisplayName.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

FileViewPlaceholder::FileViewPlaceholder(ThemeStore &theme, const QString &viewName, const QString &path,
                                         QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_viewName(viewName)
{
    setObjectName(QStringLiteral("fileViewPlaceholder"));
    setAttribute(Qt::WA_StyledBackground);
    setMinimumSize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    m_title = new QLabel(viewName, this);
    m_title->setObjectName(QStringLiteral("fileViewPlaceholderTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    m_title->setFont(font);
    layout->addWidget(m_title);
    m_file = new QLabel(DisplayName::shown(QFileInfo(path).fileName()), this);
    m_file->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_file);
    layout->addStretch(1);
    connect(&theme, &ThemeStore::appearanceChanged, this, &FileViewPlaceholder::applyTheme);
    applyTheme();
}

void FileViewPlaceholder::applyTheme()
{
    const Palette palette = m_theme.palette();
    QColor secondary = Color::fromHex(palette.plain);
    secondary.setAlphaF(0.6f);
    setStyleSheet(QStringLiteral("#fileViewPlaceholder { background: %1; } QLabel { color: %2; }")
                      .arg(palette.background, secondary.name(QColor::HexArgb)));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(palette.plain));
}
