#include "chrome/SheetChrome.h"

#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The system's headline text: body size, semibold.
QFont headlineFont()
{
    QFont font = QWidget().font();
    font.setPointSizeF(13.0);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

SheetChrome::SheetChrome(QWidget *content, const QString &title, Action onClose, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_content(content)
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("sheetHeader"));
    m_header->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_header);
    row->setSpacing(HeaderSpacing);
    row->setContentsMargins(HeaderHorizontalPadding, HeaderVerticalPadding, HeaderHorizontalPadding,
                            HeaderVerticalPadding);
    if (onClose) {
        m_controls = new WindowControls(std::move(onClose), {}, {}, ControlsSize, ControlsGap, m_header);
        row->addWidget(m_controls, 0, Qt::AlignVCenter);
    }
    m_title = new QLabel(title, m_header);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setTextFormat(Qt::PlainText); // verbatim, never markup
    m_title->setFont(headlineFont());
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // An empty title keeps the bar at its normal height.
    const int controlsHeight = qRound(ControlsSize + 2 * WindowControls::VerticalPadding);
    m_header->setMinimumHeight(std::max(controlsHeight, m_title->sizeHint().height()) + 2 * HeaderVerticalPadding);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_header);
    if (content) {
        content->setParent(this);
        column->addWidget(content, 1);
    }

    setAutoFillBackground(true);
    applyTheme();
    hideScrollingBackgrounds();
    connect(&m_theme, &ThemeStore::themeChanged, this, &SheetChrome::applyTheme);
}

SheetChrome *SheetChrome::fill(QWidget *sheet, QWidget *content, const QString &title, Action onClose,
                               ThemeStore &theme)
{
    auto *chrome = new SheetChrome(content, title, std::move(onClose), theme, sheet);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chrome);
    return chrome;
}

void SheetChrome::applyTheme()
{
    const Palette p = m_theme.palette();
    const QColor background = Color::fromHex(p.background);
    const QColor surface = Color::fromHex(p.surface);
    const QColor plain = Color::fromHex(p.plain);
    const QColor accent = Color::fromHex(p.accent);

    // Fresh palettes set only their own roles; the rest stays inherited.
    QPalette sheet;
    sheet.setColor(QPalette::Window, background);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            sheet.setColor(group, role, plain);
    }
    // The tint: selections, links and checked controls take the accent.
    sheet.setColor(QPalette::Highlight, accent);
    sheet.setColor(QPalette::Link, accent);
    setPalette(sheet);

    QPalette bar;
    bar.setColor(QPalette::Window, surface);
    m_header->setPalette(bar);

    QPalette titlePalette;
    titlePalette.setColor(QPalette::WindowText, plain);
    m_title->setPalette(titlePalette);
    update();
}

void SheetChrome::hideScrollingBackgrounds()
{
    if (!m_content)
        return;
    QList<QAbstractScrollArea *> areas = m_content->findChildren<QAbstractScrollArea *>();
    if (auto *self = qobject_cast<QAbstractScrollArea *>(m_content.data()))
        areas.append(self);
    for (QAbstractScrollArea *area : areas) {
        area->setFrameShape(QFrame::NoFrame);
        area->viewport()->setAutoFillBackground(false);
        QPalette clear = area->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        area->setPalette(clear);
    }
}

QPushButton *SheetChrome::addTrailingButton(const QString &text, const char *name)
{
    auto *button = new QPushButton(text, m_header);
    button->setObjectName(QLatin1String(name));
    button->setDefault(true);
    if (auto *row = qobject_cast<QHBoxLayout *>(m_header->layout())) {
        row->addStretch();
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    ThemeStore *theme = &m_theme;
    const auto style = [button, theme] {
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                             "font-weight: 600; padding: 2px 6px; }")
                                  .arg(Color::fromHex(theme->palette().accent).name()));
    };
    style();
    connect(&m_theme, &ThemeStore::themeChanged, button, style);
    return button;
}
