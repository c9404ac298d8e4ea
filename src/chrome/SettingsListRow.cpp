/*
 * Builds a list row from labels and a switch and turns input on it into the signals opened,
 * deleted and enabledSwitched. The row changes no data and does not remove itself; whoever
 * receives the signals does that. The second line is kept in full and shortened again for each new
 * width. The key mark and badge carry colours fixed at drawing time, so paintSymbols() has to run
 * once after construction and again on each palette change.
 */
#include "chrome/SettingsListRow.h"

#include "chrome/RowInput.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsSwitch.h"
#include "chrome/SymbolIcons.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

QFont listRowFont(const QWidget *widget, double scale)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

} // namespace

SettingsListRow::SettingsListRow(const Parts &parts, const QString &name, const QString &badge, bool keyMarked,
                                 bool enabled, QWidget *parent)
    : QFrame(parent)
    , m_parts(parts)
{
    setObjectName(parts.row);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    m_nameLine = new QHBoxLayout;
    m_nameLine->setSpacing(6);
    auto *nameLabel = new QLabel(name, this);
    nameLabel->setObjectName(parts.name);
    nameLabel->setTextFormat(Qt::PlainText);
    m_nameLine->addWidget(nameLabel);
    m_badge = new QLabel(badge, this);
    m_badge->setObjectName(parts.badge);
    m_badge->setFont(listRowFont(this, 0.78));
    m_nameLine->addWidget(m_badge);
    // Keeps the name and badge to the left. addNameMark() counts on this stretch being the last
    // item of the line.
    m_nameLine->addStretch(1);
    text->addLayout(m_nameLine);
    m_secondLine = SettingsFormSection::secondaryLabel(QString(), 0.78, this);
    m_secondLine->setObjectName(parts.secondLine);
    m_secondLine->setWordWrap(false);
    m_secondLine->setTextFormat(Qt::PlainText);
    m_secondLine->setMinimumWidth(40);
    // With the width hint ignored, a long text cannot widen the row. The layout decides the width
    // and the text is shortened to fit it.
    m_secondLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(m_secondLine);
    row->addLayout(text, 1);

    m_keyMark = new QLabel(this);
    m_keyMark->setObjectName(parts.keyMark);
    m_keyMark->setToolTip(parts.keyMarkTip);
    m_keyMark->setVisible(keyMarked);
    row->addWidget(m_keyMark);
    m_switch = new SettingsSwitch(this);
    m_switch->setObjectName(QStringLiteral("enabledSwitch"));
    m_switch->setAccessibleName(tr("Enabled"));
    // Set before the connection below, so the initial state does not go out as enabledSwitched.
    m_switch->setChecked(enabled);
    connect(m_switch, &SettingsSwitch::toggled, this, &SettingsListRow::enabledSwitched);
    row->addWidget(m_switch);
}

QString SettingsListRow::badgeText() const
{
    return m_badge->text();
}

bool SettingsListRow::showsKeyMark() const
{
    // Tests the label's own hidden flag, so the answer is right even while the row or its window
    // is not on screen.
    return !m_keyMark->isHidden();
}

void SettingsListRow::addNameMark(QWidget *mark)
{
    m_nameLine->insertWidget(m_nameLine->count() - 1, mark);
}

void SettingsListRow::setSecondLine(const QString &text)
{
    m_secondLineText = text;
    // A line break would make the label taller than its one line, so each becomes a space. The
    // tooltip shows this joined text as well.
    m_secondLineText.replace(u'\n', u' ');
    showSecondLine();
}

void SettingsListRow::showSecondLine()
{
    // One line only: a long URL, command line or endpoint loses its middle.
    const int width = m_secondLine->width();
    // Shortening starts from the full text each time, so a row that grows wider gets its lost
    // characters back. At 20 pixels or less the text is set unshortened.
    m_secondLine->setText(width > 20 ? m_secondLine->fontMetrics().elidedText(m_secondLineText, Qt::ElideMiddle, width)
                                     : m_secondLineText);
    m_secondLine->setToolTip(m_secondLineText);
}

// The constructor of this class does not call it, since a virtual call from there would not reach
// a subclass's override.
void SettingsListRow::paintSymbols()
{
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    m_keyMark->setPixmap(SymbolIcons::pixmap(QStringLiteral("key.fill"), secondary, 12, devicePixelRatioF()));
    // The alpha is part of the colour's name (HexArgb), so the badge text keeps the translucency
    // of the placeholder colour.
    m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(128, 128, 128, 0.2); padding: 1px 5px;"
                                          " border-radius: 4px; }")
                               .arg(secondary.name(QColor::HexArgb)));
}

void SettingsListRow::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The shortened text depends on the label's width, so it is worked out anew after a resize.
    showSecondLine();
}

void SettingsListRow::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The pixmap and the badge's style sheet hold plain colours, which do not follow the palette
    // by themselves.
    if (event->type() == QEvent::PaletteChange)
        paintSymbols();
}

void SettingsListRow::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (RowInput::isClick(*this, *event))
        emit opened();
}

void SettingsListRow::keyPressEvent(QKeyEvent *event)
{
    if (!RowInput::keyPressed(
            *event, [this] { emit opened(); }, [this] { emit deleted(); }))
        QFrame::keyPressEvent(event);
}

void SettingsListRow::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once, so the menu has to outlive this function. It deletes itself when
    // closed, and as a child of the row it goes with the row at the latest.
    auto *menu = new QMenu(this);
    menu->setObjectName(m_parts.menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove
        = menu->addAction(SymbolIcons::icon(QStringLiteral("trash"), palette().color(QPalette::Text)), tr("Delete"));
    remove->setObjectName(m_parts.deleteAction);
    connect(remove, &QAction::triggered, this, &SettingsListRow::deleted);
    menu->popup(event->globalPos());
}
