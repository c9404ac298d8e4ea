#pragma once

#include "conversation-model/AgentPoke.h"
#include "mascots-screen/AgentAvatar.h"
#include "mascots/MascotVoice.h"

namespace vantle::test {

// The pokes, voice and settings the avatars of one test's screen share, as the
// program's composition root makes them for the window. Declare it before
// the avatars that use it, so that it outlives them.
struct TestMascot
{
    // `settings` (the style) outlives the mascot.
    explicit TestMascot(SettingsStore &settings)
        : links{poke, voice, settings}
    {
    }

    AgentPoke poke;
    MascotVoice voice;
    MascotLinks links;
};

} // namespace vantle::test
