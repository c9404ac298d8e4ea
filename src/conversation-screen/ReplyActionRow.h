#pragma once

#include "mascots-screen/AgentAvatar.h"

#include <QString>
#include <QWidget>

#include <functional>

class QToolButton;
class Speaker;
class TerminalViewModel;
class ThemeStore;

// The row under a reply card: the mascot in the conversation's mood, then
// Copy (the card's plain text to the clipboard), Read aloud (speaks the card
// even with spoken replies off; while anything is spoken it stops it) and
// Share (hands the plain text to `onShare`).
class ReplyActionRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int AvatarSize = 18;
    static constexpr int SymbolSize = 15;

    // `speaker` may be null: Read aloud is then left out.
    ReplyActionRow(const QString &html, TerminalViewModel &vm, Speaker *speaker,
                   std::function<void(const QString &)> onShare, MascotLinks links, ThemeStore &theme,
                   QWidget *parent = nullptr);

    QToolButton *copyButton() const { return m_copy; }
    QToolButton *readAloudButton() const { return m_readAloud; }
    QToolButton *shareButton() const { return m_share; }
    // The symbol the Read aloud button shows now.
    QString readAloudSymbol() const;

    void copyReply();
    void toggleReadAloud();
    void shareReply();

private:
    QToolButton *makeButton(const QString &accessibleName);
    void restyle();
    void syncMood();

    ThemeStore &m_theme;
    QString m_html;
    TerminalViewModel &m_vm;
    Speaker *m_speaker;
    std::function<void(const QString &)> m_onShare;
    AgentAvatar *m_avatar;
    QToolButton *m_copy;
    QToolButton *m_readAloud = nullptr;
    QToolButton *m_share;
};
