#include "app/RouteRail.h"

#include "app/MainWindowModel.h"
#include "app/RailButton.h"
#include "chrome/SymbolIcons.h"
#include "theme/ThemeStore.h"

#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The platform's divider with 12 of padding left and right, 4 above and below.
QWidget *divider(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(12, 4, 12, 4);
    auto *line = new QFrame(holder);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QStringLiteral("railDivider"));
    layout->addWidget(line);
    return holder;
}

} // namespace

RouteRail::RouteRail(MainWindowModel &model, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("routeRail"));
    setFixedWidth(Width);
    setAttribute(Qt::WA_StyledBackground);
    auto restyle
        = [this] { setStyleSheet(QStringLiteral("#routeRail { background: %1; }").arg(m_theme.palette().surface)); };
    connect(&m_theme, &ThemeStore::themeChanged, this, restyle);
    restyle();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(4);

    auto route = [this](MacRoute r) { return [this, r] { m_model.selectRoute(r); }; };
    auto panel = [this](MacPanel p) { return [this, p] { m_model.togglePanel(p); }; };

    connect(addButton(QStringLiteral("newConversation"), QStringLiteral("square.and.pencil"), tr("New Conversation")),
            &QToolButton::clicked, this, &RouteRail::newConversationRequested);
    layout->addWidget(m_buttons.last(), 0, Qt::AlignHCenter);
    layout->addWidget(divider(this));

    const struct
    {
        const char *name;
        const char *symbol;
        QString title;
        std::function<void()> action;
    } items[] = {
        {"chat", "terminal", tr("Chat"), route(MacRoute::chat)},
        {"preview", "safari", tr("Preview"), route(MacRoute::preview)},
        {"design", "hammer.fill", tr("Design"), route(MacRoute::design)},
        {nullptr, nullptr, {}, {}},
        {"files", "folder", tr("Files"), panel(MacPanel::files)},
        {"sourceControl", "arrow.triangle.branch", tr("Source Control"), panel(MacPanel::sourceControl)},
        {"devices", "iphone", tr("Devices"), panel(MacPanel::devices)},
        {"assets", "photo.on.rectangle.angled", tr("Assets"), panel(MacPanel::assets)},
        {nullptr, nullptr, {}, {}},
        {"terminal", "terminal.fill", tr("Terminal"), [this] { m_model.setTerminalOpen(!m_model.terminalOpen()); }},
    };
    for (const auto &item : items) {
        if (!item.name) {
            layout->addWidget(divider(this));
            continue;
        }
        auto *button = addButton(QString::fromLatin1(item.name), QString::fromLatin1(item.symbol), item.title);
        connect(button, &QToolButton::clicked, this, item.action);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    auto *settings = addButton(QStringLiteral("settings"), QStringLiteral("gearshape"), tr("Settings"));
    connect(settings, &QToolButton::clicked, this, [this] { m_model.selectRoute(MacRoute::settings); });
    layout->addWidget(settings, 0, Qt::AlignHCenter);

    for (auto signal : {&MainWindowModel::routeChanged, &MainWindowModel::panelChanged,
                        &MainWindowModel::terminalOpenChanged, &MainWindowModel::contentChanged})
        connect(&m_model, signal, this, &RouteRail::refresh);
    refresh();
    // The rail is in the window's first frame: its symbols are drawn on a
    // worker meanwhile, not in the first paint.
    QList<SymbolIcons::Request> symbols;
    for (QToolButton *button : std::as_const(m_buttons)) {
        auto *rail = static_cast<RailButton *>(button);
        symbols.append({rail->symbol(), rail->symbolColor(), RailButton::SymbolSize, rail->devicePixelRatioF()});
    }
    SymbolIcons::prepare(symbols);
}

QToolButton *RouteRail::addButton(const QString &objectName, const QString &symbol, const QString &title)
{
    auto *button = new RailButton(m_theme, symbol, title, this);
    button->setObjectName(QStringLiteral("rail:") + objectName);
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
