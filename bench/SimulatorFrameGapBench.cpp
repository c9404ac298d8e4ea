// How smooth the window stays while the simulator page mirrors a large
// screen: the fake developer tools hand over a 1290 x 2796 PNG on every grab
// (one each half second), and the page shows it in the device skin. Records
// the gaps of a 1 ms timer on the window's thread with the simulator shut
// down and then, after booting it, while the frames arrive, printed as ratios to a 16 ms frame; exits
// non-zero when the longest gap while mirroring reaches a frame.
// Run it from the build folder: QT_QPA_PLATFORM=offscreen bench/vantle_simulator_frame_gap_bench
#include "FrameGapProbe.h"
#include "config/AccountScope.h"
#include "devices-screen/DeviceSkin.h"
#include "devices-screen/SimulatorView.h"
#include "devices/DeviceSettings.h"
#include "devices/ProcessToolRunner.h"
#include "devices/SimulatorModel.h"
#include "secrets/SecretStore.h"
#include "support/FakeDeveloperTools.h"
#include "platform/UserDefaults.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThreadPool>

namespace {

constexpr int ScreenWidth = 1290;
constexpr int ScreenHeight = 2796;
constexpr int MirrorMs = 6000;

// Runs the event loop until `model` has shown `count` more frames.
void awaitFrames(SimulatorModel &model, int count)
{
    QEventLoop loop;
    int seen = 0;
    QObject::connect(&model, &SimulatorModel::frameChanged, &loop, [&] {
        if (!model.frame().isNull() && ++seen >= count)
            loop.quit();
    });
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useHome(home.path());
    QApplication app(argc, argv);
    SecretStore::installKeychains(); // as the application object does

    vantle::test::FakeDeveloperTools tools;
    tools.setSimulators({{QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-2"),
                          QJsonArray{QJsonObject{{"udid", "U16"}, {"name", "iPhone 16 Pro Max"}, {"state", "Shutdown"}}}}});
    {
        QFile screen(tools.path(QStringLiteral("screen.json")));
        screen.open(QIODevice::WriteOnly);
        screen.write(QStringLiteral(R"({"width": %1, "height": %2})").arg(ScreenWidth).arg(ScreenHeight).toUtf8());
    }
    UserDefaults settingsDefaults;
    DeviceSettings settings{settingsDefaults};
    settings.setSimulatorID(QStringLiteral("U16"));

    ProcessToolRunner runner;
    SimulatorModel model(runner, settings);
    AccountScope accountScope;
    ThemeStore theme(accountScope);
    SimulatorView page(model, {}, SimulatorView::Form::Panel, theme);
    page.resize(420, 900);
    page.show();
    probe(1000);
    const std::vector<double> idle = probe(3000);

    model.boot();
    awaitFrames(model, 1);
    int frames = 0;
    QObject::connect(&model, &SimulatorModel::frameChanged, [&] { ++frames; });
    const std::vector<double> mirroring = probe(MirrorMs);

    // The window thread's own share of a frame, apart from the machine's
    // load: the skin repainting the full-size picture.
    std::vector<double> paints;
    const QImage shown = page.skin()->image();
    QElapsedTimer clock;
    for (int i = 0; i < 20; ++i) {
        page.skin()->setImage(i % 2 ? shown : shown.copy());
        clock.start();
        page.skin()->repaint();
        paints.push_back(clock.nsecsElapsed() / 1e6);
    }

    model.shutdown();
    QEventLoop stopped;
    QObject::connect(&model, &SimulatorModel::commandFinished, &stopped, &QEventLoop::quit);
    stopped.exec();
    QThreadPool::globalInstance()->waitForDone();

    std::printf("frame gaps of the window's thread (1 ms probe), frame = %.0f ms; %d frames of %d x %d in %d ms\n",
                FrameMs, frames, ScreenWidth, ScreenHeight, MirrorMs);
    report("idle", idle);
    report("mirror", mirroring);
    report("paint", paints);
    std::sort(paints.begin(), paints.end());
    std::printf("paint median %.2f ms (%.2f frame)\n", paints[paints.size() / 2], paints[paints.size() / 2] / FrameMs);
    const double longest = mirroring.empty() ? 0 : *std::max_element(mirroring.begin(), mirroring.end());
    return longest < FrameMs ? 0 : 1;
}
