#include "app/RouteRail.h"

#include "app/MainWindowModel.h"

#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setContentsMargins(12, 4, 12, 4);
    return line;
}

} // namespace

RouteRail::RouteRail(MainWindowModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("routeRail"));
    setFixedWidth(Width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(4);

    auto route = [this](MacRoute r) { return [this, r] { m_model.selectRoute(r); }; };
    auto panel = [this](MacPanel p) { return [this, p] { m_model.togglePanel(p); }; };

    connect(addButton(QStringLiteral("newConversation"), QStringLiteral("✎"), tr("New Conversation")),
            &QToolButton::clicked, this, &RouteRail::newConversationRequested);
    layout->addWidget(m_buttons.last(), 0, Qt::AlignHCenter);
    layout->addWidget(divider(this));

    const struct
    {
        const char *name;
        const char *glyph;
        QString title;
        std::function<void()> action;
    } items[] = {
        {"chat", "⌨", tr("Chat"), route(MacRoute::chat)},
        {"preview", "◎", tr("Preview"), route(MacRoute::preview)},
        {"design", "⚒", tr("Design"), route(MacRoute::design)},
        {nullptr, nullptr, {}, {}},
        {"files", "▤", tr("Files"), panel(MacPanel::files)},
        {"sourceControl", "⇅", tr("Source Control"), panel(MacPanel::sourceControl)},
        {"devices", "☐", tr("Devices"), panel(MacPanel::devices)},
        {"assets", "▣", tr("Assets"), panel(MacPanel::assets)},
        {nullptr, nullptr, {}, {}},
        {"terminal", "▶", tr("Terminal"), [this] { m_model.setTerminalOpen(!m_model.terminalOpen()); }},
    };
    for (const auto &item : items) {
        if (!item.name) {
            layout->addWidget(divider(this));
            continue;
        }
        auto *button = addButton(QString::fromLatin1(item.name), QString::fromUtf8(item.glyph), item.title);
        connect(button, &QToolButton::clicked, this, item.action);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    auto *settings = addButton(QStringLiteral("settings"), QStringLiteral("⚙"), tr("Settings"));
    connect(settings, &QToolButton::clicked, this, [this] { m_model.selectRoute(MacRoute::settings); });
    layout->addWidget(settings, 0, Qt::AlignHCenter);

    for (auto signal : {&MainWindowModel::routeChanged, &MainWindowModel::panelChanged,
                        &MainWindowModel::terminalOpenChanged, &MainWindowModel::contentChanged})
        connect(&m_model, signal, this, &RouteRail::refresh);
    refresh();
}

QToolButton *RouteRail::addButton(const QString &objectName, const QString &glyph, const QString &title)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("rail:") + objectName);
    button->setText(glyph);
    button->setToolTip(title);
    button->setAccessibleName(title);
    button->setFixedSize(44, 38);
    button->setAutoRaise(true);
    button->setCheckable(true);
    QFont font = button->font();
    font.setPixelSize(18);
    button->setFont(font);
    m_buttons.append(button);
    return button;
}

void RouteRail::refresh()
{
    const bool noFileTab = !m_model.activeFileTabID().has_value();
    const auto route = m_model.route();
    const auto panel = m_model.panel();
    for (QToolButton *button : m_buttons) {
        const QString name = button->objectName().mid(5);
        bool selected = false;
        if (name == QLatin1String("chat"))
            selected = noFileTab && route == MacRoute::chat;
        else if (name == QLatin1String("preview"))
            selected = noFileTab && route == MacRoute::preview;
        else if (name == QLatin1String("design"))
            selected = noFileTab && route == MacRoute::design;
        else if (name == QLatin1String("settings"))
            selected = noFileTab && route == MacRoute::settings;
        else if (name == QLatin1String("terminal"))
            selected = m_model.terminalOpen();
        else if (auto p = macPanelFromRawValue(name))
            selected = panel == *p;
        button->setChecked(selected);
    }
}
