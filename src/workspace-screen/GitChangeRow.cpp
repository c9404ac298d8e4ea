#include "workspace-screen/GitChangeRow.h"

#include "chrome/SymbolIcons.h"
#include "chrome/ElidedLabel.h"
#include "workspace-screen/StatusColors.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

QFont scaledFont(double scale, bool fixed = false)
{
    QFont font = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSizeF(QFont().pointSizeF() * scale);
    return font;
}

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

GitChangeRow::GitChangeRow(const GitChange &change, Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_change(change)
{
    setObjectName(QStringLiteral("changeRow"));
    setProperty("path", change.path);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 3, 12, 3);
    row->setSpacing(8);

    m_name = new QPushButton(this);
    m_name->setObjectName(QStringLiteral("changeName"));
    m_name->setFlat(true);
    m_name->setCursor(Qt::PointingHandCursor);
    m_name->setToolTip(change.path);
    m_name->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    auto *label = new QHBoxLayout(m_name);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(6);
    // A long name is cut in its middle, keeping its ending; the buttons and
    // the letter always keep their room.
    auto *fileName = new ElidedLabel(m_name);
    fileName->setFullText(change.fileName(), Qt::ElideMiddle);
    fileName->setTextFormat(Qt::PlainText);
    fileName->setAttribute(Qt::WA_TransparentForMouseEvents);
    fileName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    fileName->setToolTip(QString());
    m_fileName = fileName;
    m_fileName->setObjectName(QStringLiteral("changeFileName"));
    label->addWidget(m_fileName);
    if (!change.folder().isEmpty()) {
        m_folder = rowLabel(change.folder(), m_name);
        m_folder->setObjectName(QStringLiteral("changeFolder"));
        m_folder->setFont(scaledFont(0.75));
        m_folder->setForegroundRole(QPalette::PlaceholderText);
        // A long folder is cut, never pushing the row's buttons out of sight.
        m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_folder->setMinimumWidth(1);
        label->addWidget(m_folder, 1);
    } else {
        label->addStretch(1);
    }
    m_name->setMinimumHeight(m_fileName->sizeHint().height());
    m_name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_name, 1);
    row->addSpacing(4);

    if (kind == Kind::staged) {
        connect(addAction(QStringLiteral("minus"), tr("Unstage"), QStringLiteral("unstage"), false),
                &QToolButton::clicked, this, [this] { emit unstageClicked(m_change); });
    } else {
        connect(addAction(QStringLiteral("arrow.uturn.backward"), tr("Discard"), QStringLiteral("discard"), true),
                &QToolButton::clicked, this, [this] { emit discardClicked(m_change); });
        connect(addAction(QStringLiteral("plus"), tr("Stage"), QStringLiteral("stage"), false), &QToolButton::clicked,
                this, [this] { emit stageClicked(m_change); });
    }
    for (QToolButton *button : std::as_const(m_actions))
        row->addWidget(button);

    m_status = new QLabel(change.statusLetter(), this);
    m_status->setObjectName(QStringLiteral("statusLetter"));
    QFont letter = scaledFont(0.75, true);
    letter.setBold(true);
    m_status->setFont(letter);
    m_status->setFixedWidth(14);
    m_status->setAlignment(Qt::AlignCenter);
    row->addWidget(m_status);

    connect(m_name, &QPushButton::clicked, this, [this] { emit nameClicked(m_change); });
    applyColours();
}

QToolButton *GitChangeRow::addAction(const QString &symbol, const QString &tooltip, const QString &action,
                                     bool destructive)
{
    auto *button = new QToolButton(this);
    button->setObjectName(action + QStringLiteral("Button"));
    button->setProperty("symbol", symbol);
    button->setProperty("destructive", destructive);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(12, 12));
    m_actions.append(button);
    return button;
}

QToolButton *GitChangeRow::actionButton(const QString &action) const
{
    return findChild<QToolButton *>(action + QStringLiteral("Button"));
}

void GitChangeRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void GitChangeRow::applyColours()
{
    const QColor secondary = StatusColors::secondary(palette());
    for (QToolButton *button : std::as_const(m_actions)) {
        const QColor colour = button->property("destructive").toBool() ? StatusColors::red() : secondary;
        button->setIcon(SymbolIcons::icon(button->property("symbol").toString(), colour, 12));
    }
    QPalette letter = m_status->palette();
    letter.setColor(QPalette::WindowText, StatusColors::of(GitChange::statusTint(m_change.statusLetter()), palette()));
    m_status->setPalette(letter);
}
