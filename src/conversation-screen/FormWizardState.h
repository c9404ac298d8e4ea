#pragma once

#include "runtime/AskRequest.h"

#include <QHash>
#include <QStringList>

// The answers of a several-questions form while it is open: the step on
// screen, the option chosen and the words typed for each item. A typed
// answer that is not blank outranks the chosen option.
class FormWizardState
{
public:
    explicit FormWizardState(AskRequest request);

    const AskRequest &request() const { return m_request; }
    int step() const { return m_step; }
    const AskItem &currentItem() const;
    bool isLastStep() const { return m_step >= m_request.items.size() - 1; }

    QString effectiveAnswer(int itemId) const;
    int answeredCount() const;
    bool isSelected(const QString &option) const;
    QString typed(int itemId) const { return m_typed.value(itemId); }

    // A tap on an option of the current item: chooses it (and empties the
    // typed text) or, when it was the answer, takes the choice back.
    void toggleOption(const QString &option);
    void setTyped(const QString &text);
    void goBack();
    // Moves on; true when this was the last step and the form is to be sent.
    bool advanceOrSend();
    // One answer per item, in item order, empty where nothing was given.
    QStringList answers() const;

private:
    AskRequest m_request;
    int m_step = 0;
    QHash<int, QString> m_answers;
    QHash<int, QString> m_typed;
};
