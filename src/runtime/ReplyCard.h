#pragma once

#include <QString>
#include <QStringList>

// The agent's reply card: prose status lines, tool-result rows, titled code
// blocks and the next-steps block, built from the text a run printed (after
// its usage and image lines were consumed). Pure text functions.
class ReplyCard
{
public:
    struct CodeTitle
    {
        QString language; // may be empty
        QString title; // empty means none
    };

    // The whole reply page. Feeling and speech lines are dropped, "@@TOOL@@"
    // and "@@ACTIONS@@" lines are read only outside code fences; the last
    // actions line (or else the reply's prose next steps) makes the block at
    // the foot.
    static QString renderAgentOutput(const QString &output);

    // Flushes pending prose into one part (act, ok, err and paragraph lines).
    static void renderStatusLines(QStringList &pending, QStringList &parts);
    // One row for the JSON object a "@@TOOL@@" line carries.
    static QString renderToolResultCard(const QString &json);
    // Closes a code block into one collapsible part.
    static void renderCodeBlocks(QStringList &codeLines, QString &info, QStringList &parts);
    static CodeTitle codeBlockTitle(const QString &info);
    // Consecutive tool rows share one "tools" division.
    static void flushToolGroup(QStringList &rows, QStringList &parts);

    // What lies between a card page's "<body>" and "</body>", without the
    // height script cardPage puts at its end (so the reply page has one).
    static QString pageBodyContent(const QString &page);
};
