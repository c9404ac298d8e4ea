#include "settings/MCPServerRow.h"

#include "render/SymbolIcons.h"
#include "settings/SettingsFormSection.h"
#include "settings/SettingsSwitch.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

QFont mcpRowFont(const QWidget *widget, double scale)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

} // namespace

MCPServerRow::MCPServerRow(const MCPServerConfig &server, QWidget *parent)
    : QFrame(parent)
    , m_server(server)
{
    setObjectName(QStringLiteral("mcpServerRow"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    m_alias = new QLabel(server.alias, this);
    m_alias->setObjectName(QStringLiteral("serverAlias"));
    m_alias->setTextFormat(Qt::PlainText);
    first->addWidget(m_alias);
    m_badge = new QLabel(server.isLocal() ? QStringLiteral("stdio") : QStringLiteral("http"), this);
    m_badge->setObjectName(QStringLiteral("transportBadge"));
    m_badge->setFont(mcpRowFont(this, 0.78));
    first->addWidget(m_badge);
    first->addStretch(1);
    text->addLayout(first);
    m_target = SettingsFormSection::secondaryLabel(QString(), 0.78, this);
    m_target->setObjectName(QStringLiteral("serverTarget"));
    m_target->setWordWrap(false);
    m_target->setTextFormat(Qt::PlainText);
    m_target->setMinimumWidth(40);
    m_target->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(m_target);
    row->addLayout(text, 1);

    m_keyMark = new QLabel(this);
    m_keyMark->setObjectName(QStringLiteral("tokenMark"));
    m_keyMark->setToolTip(tr("A token is saved"));
    m_keyMark->setVisible(server.hasToken);
    row->addWidget(m_keyMark);
    m_switch = new SettingsSwitch(this);
    m_switch->setObjectName(QStringLiteral("enabledSwitch"));
    m_switch->setAccessibleName(tr("Enabled"));
    m_switch->setChecked(server.enabled);
    connect(m_switch, &SettingsSwitch::toggled, this, [this](bool on) { emit enabledToggled(m_server.id, on); });
    row->addWidget(m_switch);
    paintSymbols();
}

QString MCPServerRow::badgeText() const
{
    return m_badge->text();
}

QString MCPServerRow::targetText() const
{
    // The blank stays even without arguments.
    return m_server.isLocal() ? m_server.command + u' ' + m_server.argsText : m_server.url;
}

bool MCPServerRow::showsKeyMark() const
{
    return !m_keyMark->isHidden();
}

void MCPServerRow::paintSymbols()
{
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    m_keyMark->setPixmap(SymbolIcons::pixmap(QStringLiteral("key.fill"), secondary, 12, devicePixelRatioF()));
    m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(128, 128, 128, 0.2); padding: 1px 5px;"
                                          " border-radius: 4px; }")
                               .arg(secondary.name(QColor::HexArgb)));
    showTarget();
}

void MCPServerRow::showTarget()
{
    // A long URL or command line loses its middle; one line only.
    const int width = m_target->width();
    QString target = targetText();
    target.replace(u'\n', u' ');
    m_target->setText(width > 20 ? m_target->fontMetrics().elidedText(target, Qt::ElideMiddle, width) : target);
    m_target->setToolTip(target);
}

void MCPServerRow::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    showTarget();
}

void MCPServerRow::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbols();
}

void MCPServerRow::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit openRequested(m_server);
}

void MCPServerRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        emit deleteRequested(m_server.id);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit openRequested(m_server);
        return;
    }
    QFrame::keyPressEvent(event);
}

void MCPServerRow::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("serverRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove
        = menu->addAction(SymbolIcons::icon(QStringLiteral("trash"), palette().color(QPalette::Text)), tr("Delete"));
    remove->setObjectName(QStringLiteral("deleteServer"));
    connect(remove, &QAction::triggered, this, [this] { emit deleteRequested(m_server.id); });
    menu->popup(event->globalPos());
}
