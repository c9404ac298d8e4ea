// How smooth the window stays with mascots on screen: five animated canvas
// mascots at 160 points (walking, waving, talking) and twenty droid avatars
// at 18 points, against the same window idle (mascots hidden) in the same
// run. Prints the longest gap and the 99th percentile as ratios to a 16 ms
// frame, and exits non-zero when the longest gap with mascots reaches a frame.
// Run it from the build folder: QT_QPA_PLATFORM=offscreen bench/vantle_mascot_frame_gap_bench
#include "FrameGapProbe.h"
#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "conversation-model/AgentPoke.h"
#include "mascots-screen/AgentAvatar.h"
#include "mascots-screen/CanvasMascotView.h"
#include "mascots/MascotVoice.h"
#include "secrets/SecretStore.h"
#include "platform/UserDefaults.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useHome(home.path());
    QApplication app(argc, argv);
    SecretStore::installKeychains(); // as the application object does
    UserDefaults defaults;
    SettingsStore settings(defaults);
    settings.setAvatarStyle(QStringLiteral("droid"));

    // The avatars share one poke and one voice, as on the program's screens.
    AgentPoke poke;
    AccountScope accountScope;
    ThemeStore theme(accountScope);
    MascotVoice voice;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *stage = new QWidget;
    auto *mascots = new QHBoxLayout;
    const CanvasMascotFlags moves[] = {
        {true, false, false, true}, {true, false, true, false}, {true, true, false, false},
        {true, false, true, true},  {true, true, true, false},
    };
    int i = 0;
    for (CanvasMascotKind kind : {CanvasMascotKind::dragon, CanvasMascotKind::fox, CanvasMascotKind::owl,
                                  CanvasMascotKind::penguin, CanvasMascotKind::robot}) {
        auto *view = new CanvasMascotView(kind, moves[i++]);
        view->setFixedSize(135, 160);
        mascots->addWidget(view);
    }
    auto *avatars = new QGridLayout;
    for (int a = 0; a < 20; ++a)
        avatars->addWidget(new AgentAvatar(AgentFeeling::Mood(a % 8), 18, MascotLinks{poke, voice, settings}, theme),
                           a / 10, a % 10);
    auto *stageLayout = new QVBoxLayout(stage);
    stageLayout->addLayout(mascots);
    stageLayout->addLayout(avatars);
    column->addWidget(stage);
    window.resize(900, 520);
    stage->hide();
    window.show();
    probe(1000);

    const std::vector<double> idle = probe(3000);
    stage->show();
    probe(500);
    const std::vector<double> animated = probe(5000);

    std::printf("frame gaps of the window's thread (1 ms probe), frame = %.0f ms\n", FrameMs);
    report("idle", idle);
    report("mascots", animated);
    const double longest = animated.empty() ? 0 : *std::max_element(animated.begin(), animated.end());
    return longest < FrameMs ? 0 : 1;
}
