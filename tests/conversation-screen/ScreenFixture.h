#pragma once

#include "conversation-model/ModelTestSupport.h"
#include "conversation-model/RecordingDispatcher.h"
#include "conversation-model/TerminalViewModel.h"
#include "support/Wait.h"

#include <QDir>
#include <QWidget>

namespace vantle::test {

// A model whose published state a test may set directly.
class SettableModel : public TerminalViewModel
{
public:
    using TerminalViewModel::setAgentFeeling;
    using TerminalViewModel::setGhostText;
    using TerminalViewModel::setImageGenVerb;
    using TerminalViewModel::setLines;
    using TerminalViewModel::setLiveText;
    using TerminalViewModel::setLiveThinking;
    using TerminalViewModel::setPendingApproval;
    using TerminalViewModel::setQueuedMessages;
    using TerminalViewModel::TerminalViewModel;
};

inline std::unique_ptr<SettableModel> settableModel(RecordingDispatcher::Script &script, ServiceLog &log)
{
    return std::make_unique<SettableModel>([&script] { return std::make_unique<RecordingDispatcher>(&script); }, log.services());
}

// Saves a picture of the widget when VANTLE_SHOTS_DIR is set, for a look by eye.
inline void saveShot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("VANTLE_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    waitUntil([] { return false; }, 300); // let pending layouts settle
    widget.grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

} // namespace vantle::test
