#include "conversation-screen/FormWizardState.h"

#include <algorithm>

FormWizardState::FormWizardState(AskRequest request)
    : m_request(std::move(request))
{
}

const AskItem &FormWizardState::currentItem() const
{
    return m_request.items.at(std::min<qsizetype>(m_step, m_request.items.size() - 1));
}

QString FormWizardState::effectiveAnswer(int itemId) const
{
    const QString typed = m_typed.value(itemId).trimmed();
    if (!typed.isEmpty())
        return typed;
    return m_answers.value(itemId);
}

int FormWizardState::answeredCount() const
{
    return int(std::count_if(m_request.items.begin(), m_request.items.end(),
                             [this](const AskItem &item) { return !effectiveAnswer(item.id).isEmpty(); }));
}

bool FormWizardState::isSelected(const QString &option) const
{
    return effectiveAnswer(currentItem().id) == option;
}

void FormWizardState::toggleOption(const QString &option)
{
    const int id = currentItem().id;
    if (isSelected(option)) {
        m_answers.remove(id);
        return;
    }
    m_answers.insert(id, option);
    m_typed.insert(id, QString());
}

void FormWizardState::setTyped(const QString &text)
{
    m_typed.insert(currentItem().id, text);
}

void FormWizardState::goBack()
{
    m_step = std::max(m_step - 1, 0);
}

bool FormWizardState::advanceOrSend()
{
    if (m_step < m_request.items.size() - 1) {
        ++m_step;
        return false;
    }
    return true;
}

QStringList FormWizardState::answers() const
{
    QStringList list;
    for (const AskItem &item : m_request.items)
        list.append(effectiveAnswer(item.id));
    return list;
}
