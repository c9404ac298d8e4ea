#pragma once

#include "conversation-screen/RoundedPanel.h"
#include "mascots-screen/AgentAvatar.h"

#include <optional>

class QLabel;
class QPlainTextEdit;
class ThemeStore;

// A box that streams text while the agent writes: a header row (optionally
// with the mascot) and the text below, following its end once the box is
// full. The live reply box and the thinking strip are the two forms of it.
class LiveTextBox : public RoundedPanel
{
    Q_OBJECT

public:
    enum class Kind { reply, reasoning };

    static constexpr int ReplyMaxHeight = 150;
    // A live text is shown by its newest part only: laying out megabytes on
    // every poll would stall the window.
    static constexpr qsizetype ShownTailChars = 8000;
    static constexpr int ReasoningMaxHeight = 120;

    // The reply box's mascot shares `links` with the screen's other avatars.
    LiveTextBox(Kind kind, MascotLinks links, ThemeStore &theme, QWidget *parent = nullptr);

    void setText(const QString &text);
    // The newest `limit` characters of `text`, from the start of a line when
    // one begins in that stretch, never splitting a character.
    static QString shownTail(const QString &text, qsizetype limit = ShownTailChars);
    QString text() const;
    QPlainTextEdit *textView() const { return m_text; }
    bool followsEnd() const;
    void setVisible(bool visible) override;

private:
    void showTail(qsizetype fullLength, const QString &shown);
    void fitHeight();
    void restyle(const ThemeStore &theme);

    bool followOn(qsizetype fullLength, const QString &shown);

    Kind m_kind;
    QPlainTextEdit *m_text;
    QLabel *m_label = nullptr;
    qsizetype m_fullLength = 0; // the length of the whole text last shown
    // What a hidden box is to show once it is shown.
    std::optional<QString> m_waiting;
    qsizetype m_waitingLength = 0;
};
