/*
 * Sets a draw mark when a first card starts loading and clears it once the last load has settled.
 * Cards enter through watch() and leave through drawn(), which starts the settling timer when none
 * is left loading. The timer, the application's quit and the destructor end in release(), which
 * does nothing unless the mark is set from here, so repeated calls do no harm.
 */
#include "conversation-screen/CardDrawWatch.h"

#include "render/HTMLCard.h"

#include <QCoreApplication>

CardDrawWatch::CardDrawWatch(std::function<ConversationDrawMark::Mark()> current, QObject *parent)
    : QObject(parent)
    , m_current(std::move(current))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (m_loading.isEmpty())
            release();
    });
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &CardDrawWatch::release);
}

CardDrawWatch::~CardDrawWatch()
{
    release();
}

void CardDrawWatch::watch(HTMLCard *card)
{
    if (!m_marking) {
        ConversationDrawMark::set(m_current());
        m_marking = true;
    }
    m_settle.stop();
    m_loading.insert(card);
    // Once per card, however often its page is made again.
    if (m_connected.contains(card))
        return;
    m_connected.insert(card);
    connect(card, &HTMLCard::pageLoaded, this, [this, card] { drawn(card); });
    // A page let go before it loaded is drawn no more.
    connect(card, &HTMLCard::pageChanged, this, [this, card] {
        if (!card->hasPage())
            drawn(card);
    });
    connect(card, &QObject::destroyed, this, [this, card] {
        m_connected.remove(card);
        drawn(card);
    });
}

void CardDrawWatch::drawn(QObject *card)
{
    // A card no longer waiting stops here, so a repeated signal for it cannot start the settling
    // time anew.
    if (!m_loading.remove(card))
        return;
    if (m_loading.isEmpty())
        m_settle.start();
}

void CardDrawWatch::release()
{
    m_settle.stop();
    if (!m_marking)
        return;
    m_marking = false;
    ConversationDrawMark::clear();
}
