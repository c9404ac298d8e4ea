#include "settings/SSHHostRow.h"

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

QFont scaledFont(const QWidget *widget, double scale)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

} // namespace

SSHHostRow::SSHHostRow(const SSHHostConfig &host, QWidget *parent)
    : QFrame(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("sshHostRow"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    m_alias = new QLabel(host.alias, this);
    m_alias->setObjectName(QStringLiteral("hostAlias"));
    m_alias->setTextFormat(Qt::PlainText);
    first->addWidget(m_alias);
    m_badge = new QLabel(host.usesKey() ? QStringLiteral("key") : QStringLiteral("password"), this);
    m_badge->setObjectName(QStringLiteral("authBadge"));
    m_badge->setFont(scaledFont(this, 0.78));
    first->addWidget(m_badge);
    m_shield = new QLabel(this);
    m_shield->setObjectName(QStringLiteral("pinnedShield"));
    m_shield->setToolTip(tr("Host key pinned"));
    m_shield->setVisible(!host.knownHostKey.isEmpty());
    first->addWidget(m_shield);
    first->addStretch(1);
    text->addLayout(first);
    m_endpoint = SettingsFormSection::secondaryLabel(QString(), 0.78, this);
    m_endpoint->setObjectName(QStringLiteral("hostEndpoint"));
    m_endpoint->setWordWrap(false);
    m_endpoint->setText(host.endpoint());
    m_endpoint->setMinimumWidth(40);
    m_endpoint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(m_endpoint);
    row->addLayout(text, 1);

    m_keyMark = new QLabel(this);
    m_keyMark->setObjectName(QStringLiteral("secretMark"));
    m_keyMark->setToolTip(tr("A secret is saved"));
    m_keyMark->setVisible(host.hasSecret);
    row->addWidget(m_keyMark);
    m_switch = new SettingsSwitch(this);
    m_switch->setObjectName(QStringLiteral("enabledSwitch"));
    m_switch->setAccessibleName(tr("Enabled"));
    m_switch->setChecked(host.enabled);
    connect(m_switch, &SettingsSwitch::toggled, this, [this](bool on) { emit enabledToggled(m_host.id, on); });
    row->addWidget(m_switch);
    paintSymbols();
}

bool SSHHostRow::showsShield() const
{
    return !m_shield->isHidden();
}

bool SSHHostRow::showsKeyMark() const
{
    return !m_keyMark->isHidden();
}

QString SSHHostRow::badgeText() const
{
    return m_badge->text();
}

void SSHHostRow::paintSymbols()
{
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    m_shield->setPixmap(SymbolIcons::pixmap(QStringLiteral("checkmark.shield.fill"), QColor(0x34, 0xC7, 0x59), 12,
                                            devicePixelRatioF()));
    m_keyMark->setPixmap(SymbolIcons::pixmap(QStringLiteral("key.fill"), secondary, 12, devicePixelRatioF()));
    QColor gray(Qt::gray);
    gray.setAlphaF(0.2);
    m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 0.2); padding: 1px 5px;"
                                          " border-radius: 4px; }")
                               .arg(secondary.name(QColor::HexArgb))
                               .arg(gray.red())
                               .arg(gray.green())
                               .arg(gray.blue()));
    showEndpoint();
}

void SSHHostRow::showEndpoint()
{
    // Long endpoints lose their middle, as a path would.
    const int width = m_endpoint->width();
    const QString endpoint = m_host.endpoint();
    m_endpoint->setText(width > 20 ? m_endpoint->fontMetrics().elidedText(endpoint, Qt::ElideMiddle, width) : endpoint);
    m_endpoint->setToolTip(endpoint);
}

void SSHHostRow::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    showEndpoint();
}

void SSHHostRow::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbols();
}

void SSHHostRow::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit openRequested(m_host);
}

void SSHHostRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        emit deleteRequested(m_host);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit openRequested(m_host);
        return;
    }
    QFrame::keyPressEvent(event);
}

void SSHHostRow::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("hostRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove
        = menu->addAction(SymbolIcons::icon(QStringLiteral("trash"), palette().color(QPalette::Text)), tr("Delete"));
    remove->setObjectName(QStringLiteral("deleteHost"));
    connect(remove, &QAction::triggered, this, [this] { emit deleteRequested(m_host); });
    menu->popup(event->globalPos());
}
