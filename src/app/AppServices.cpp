#include "app/AppServices.h"

#include "devices/ProcessToolRunner.h"
#include "devices/SimulatorModel.h"
#include "runtime/AgentRunner.h"

AppServices::AppServices(PythonBridge &bridge)
    : m_bridge(bridge)
    , m_tools(std::make_unique<ProcessToolRunner>())
    , m_simulators(std::make_unique<SimulatorModel>(*m_tools))
{
    CommandDispatcher::Parts parts;
    parts.agent = std::make_unique<AgentRunner>(AgentRunSeams{});
    m_notebookDispatcher = CommandDispatcher::start(m_bridge, std::move(parts));
}

AppServices::~AppServices() = default;
