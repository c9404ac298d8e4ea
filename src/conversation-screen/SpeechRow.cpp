/*
 * Builds the row once in the constructor and from then on only reacts. The speaker's
 * isSpeakingChanged signal shows or hides it, the button asks the speaker to stop, and a theme
 * change recolours it through restyle(). The speaker and the theme are held by reference, so both
 * must outlive the row.
 */
#include "conversation-screen/SpeechRow.h"

#include "chrome/SymbolIcons.h"
#include "conversation-model/Speaker.h"
#include "mascots-screen/AgentAvatar.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

SpeechRow::SpeechRow(Speaker &speaker, MascotLinks links, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_speaker(speaker)
{
    setObjectName(QStringLiteral("speechRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    row->addWidget(new AgentAvatar(AgentFeeling::Mood::speaking, 26, links, theme, this), 0, Qt::AlignVCenter);
    m_label = new QLabel(tr("Speaking…"), this);
    m_label->setObjectName(QStringLiteral("speakingLabel"));
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_stop = new QToolButton(this);
    m_stop->setObjectName(QStringLiteral("stopSpeaking"));
    m_stop->setAutoRaise(true);
    m_stop->setIconSize(QSize(18, 18));
    m_stop->setAccessibleName(tr("Stop speaking"));
    m_stop->setToolTip(tr("Stop speaking"));
    m_stop->setCursor(Qt::PointingHandCursor);
    m_stop->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    // The click does not hide the row; that waits until the speaker reports the change.
    connect(m_stop, &QToolButton::clicked, this, [this] { m_speaker.stop(); });
    connect(&m_speaker, &Speaker::isSpeakingChanged, this, [this] { setVisible(m_speaker.isSpeaking()); });
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &SpeechRow::restyle);
    // Uses m_label and m_stop, so it can run only once both exist.
    restyle();
    // The signal tells of changes only, so a row made during speech gets its first visibility
    // here.
    setVisible(m_speaker.isSpeaking());
}

void SpeechRow::restyle()
{
    const ThemeStore &theme = m_theme;
    const QColor accent = Color::fromHex(theme.palette().accent);
    m_label->setFont(theme.font(0.85));
    m_label->setStyleSheet(
        QStringLiteral("color: rgba(%1,%2,%3,0.8);").arg(accent.red()).arg(accent.green()).arg(accent.blue()));
    // The accent is drawn into the icon, so a new theme needs a new icon.
    m_stop->setIcon(SymbolIcons::icon(QStringLiteral("stop.circle.fill"), Color::withOpacity(accent, 0.9), 18));
}
