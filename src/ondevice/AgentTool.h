#pragma once

#include "ondevice/LiteRTResult.h"

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

class PythonBridge;

using AgentToolArguments = QList<QPair<QString, QString>>;

// One tool the on-device agent may call: its name, its description and its
// string parameters, in order. It does no work of its own: a call goes, with
// its values, to the agent runtime's tool executor over `runtime`, which
// outlives the tool.
class AgentTool
{
public:
    struct Parameter
    {
        QString name;
        QString description;
        bool optional = false;
    };

    AgentTool(PythonBridge &runtime, QString name, QString description, QList<Parameter> parameters);

    const QString &name() const { return m_name; }
    const QString &description() const { return m_description; }
    const QList<Parameter> &parameters() const { return m_parameters; }

    // The values of the model's argument object by parameter name, in the
    // parameters' order; refused when a required one is missing, null or not
    // text. An optional one left out or null is absent.
    LiteRTResult<AgentToolArguments> decode(const QJsonValue &arguments) const;
    // Runs the decoded call and returns the text the model reads; never fails.
    QString call(const AgentToolArguments &decoded) const;

private:
    PythonBridge *m_runtime;
    QString m_name;
    QString m_description;
    QList<Parameter> m_parameters;
};

// The eleven tools of the on-device agent, fresh, in their fixed order.
QList<AgentTool> makeAgentTools(PythonBridge &runtime);
