#pragma once

#include "conversation-model/ConversationDrawMark.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

class HTMLCard;

// Keeps the conversation's draw mark set while cards handed to the web
// engine have not yet been drawn: from the first card that starts loading
// until SettleMs after the last one has loaded (drawing follows the load);
// a card whose page is made again is watched again.
// Should the program end meanwhile, the next start finds the mark and does
// not reopen the conversation into the same end. A normal quit clears it.
class CardDrawWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int SettleMs = 2000;

    // `current` names the conversation on screen when a card comes.
    explicit CardDrawWatch(std::function<ConversationDrawMark::Mark()> current, QObject *parent = nullptr);
    ~CardDrawWatch() override;

    void watch(HTMLCard *card);
    bool marking() const { return m_marking; }

private:
    void drawn(QObject *card);
    void release();

    std::function<ConversationDrawMark::Mark()> m_current;
    QSet<QObject *> m_loading;
    QSet<QObject *> m_connected;
    QTimer m_settle;
    bool m_marking = false;
};
