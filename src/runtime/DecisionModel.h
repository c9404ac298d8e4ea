#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class UsageStore;
class PythonBridge;

// Short closed questions for the outside decision model (true/false, pick
// one, rate on a scale), asked through the agent runtime's client.
class DecisionModel
{
public:
    struct Question
    {
        QString mode; // "noul", "choice" or "score"
        QStringList options; // empty for "noul"
        QString question; // may be empty
    };

    // The words after the command word; nothing when the first word is no
    // decision type.
    static std::optional<Question> parseDecisionQuestion(const QStringList &words);
    // A question about the user's project, files, device or this program,
    // which a model that sees only the sentence cannot answer.
    static bool isProjectQuestion(const QString &question);
    // The trimmed prompt when it is a plain yes/no question.
    static std::optional<QString> plainYesNoQuestion(const QString &prompt);

    // The answer (possibly empty) of the decision model; usage lines are
    // counted and removed. A mode outside the three words is refused. The
    // runtime's decision-model key becomes `key`, also when it is empty.
    // Its usage is counted in `counted` (posted to the store's thread; none counts nothing).
    static QString askDecisionModel(PythonBridge &bridge, const QString &mode, const QString &question,
                                    const QStringList &options, const QString &key, UsageStore *counted);
    static QString askSnippet(const QString &mode, const QString &question, const QStringList &options,
                              const QString &key);
    static QStringList modes();
};
