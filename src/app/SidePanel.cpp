#include "app/SidePanel.h"

#include "chrome/SymbolIcons.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor dimmedPlain(const Palette &palette)
{
    QColor plain = Color::fromHex(palette.plain);
    plain.setAlphaF(0.6);
    return plain;
}

} // namespace

SidePanel::SidePanel(ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_title(new QLabel(this))
    , m_close(new QToolButton(this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("sidePanel"));
    setAttribute(Qt::WA_StyledBackground);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("sidePanelHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    m_title->setObjectName(QStringLiteral("sidePanelTitle"));
    row->addWidget(m_title);
    row->addStretch(1);
    m_close->setObjectName(QStringLiteral("sidePanelClose"));
    m_close->setToolTip(tr("Close"));
    m_close->setAccessibleName(tr("Close"));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, &SidePanel::closeRequested);
    row->addWidget(m_close);
    m_layout->addWidget(header);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("sidePanelDivider"));
    line->setFixedHeight(1);
    m_layout->addWidget(line);

    connect(&m_theme, &ThemeStore::themeChanged, this, &SidePanel::restyle);
    restyle();
}

void SidePanel::host(const QString &title, QWidget *view)
{
    m_title->setText(title.toUpper());
    // Hidden at once, so the view stops acting on what it watches; deleted
    // once the event loop is back.
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = view;
    view->setParent(this);
    m_layout->addWidget(view, 1);
    view->show();
}

QString SidePanel::title() const
{
    return m_title->text();
}

void SidePanel::restyle()
{
    const Palette palette = m_theme.palette();
    const QColor plain = dimmedPlain(palette);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(qMax(7.0, QWidget::font().pointSizeF() - 2)); // the caption size
    m_title->setFont(font);
    QColor border = Color::fromHex(palette.plain);
    border.setAlphaF(0.15);
    setStyleSheet(QStringLiteral("#sidePanel { background: %1; }"
                                 "#sidePanelTitle { color: %2; }"
                                 "#sidePanelDivider { background: %3; }"
                                 "#sidePanelClose { border: none; }")
                      .arg(palette.surface, plain.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    m_close->setIcon(SymbolIcons::icon(QStringLiteral("xmark"), plain, 12));
}
