#pragma once

#include "app/InAppTest.h"
#include "app/MainWindow.h"
#include "chrome/Transition.h"
#include "design-screen/SpecButton.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/DesignView.h"
#include "design/UISpecStore.h"
#include "support/Screenshot.h"
#include "theme/AppTheme.h"
#include "theme/ThemeStore.h"

#include <QCoreApplication>
#include <QSize>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace vantle::test {

// The whole program on the Design tab: the program's screen store starts
// each test empty and ends it so.
class DesignInAppTest : public InAppTest
{
protected:
    void TearDown() override
    {
        if (app) {
            UISpecStore &store = designSpecs();
            // Out of editing while the screen is still there, then nothing open.
            store.setEditing(false);
            store.clear();
        }
        InAppTest::TearDown();
    }

    // The Design tab of the window already open, at `windowSize`, once it shows.
    DesignView *showDesignTab(QSize windowSize = {1180, 820})
    {
        window->resize(windowSize);
        auto *rail = window->findChild<QToolButton *>(u"rail:design"_qs);
        if (!rail)
            return nullptr;
        rail->click();
        auto *view = window->findChild<DesignView *>();
        if (!view || !waitUntil([&] { return view->isVisible(); }, 30000))
            return nullptr;
        return view;
    }

    // The conversation screen first, then the Design tab at `windowSize`.
    DesignView *openDesignTab(QSize windowSize = {1180, 820})
    {
        return openScreen() ? showDesignTab(windowSize) : nullptr;
    }

    // The rendered button with this text (the last one, should there be more).
    static SpecButton *specButton(DesignView &view, const QString &text)
    {
        SpecButton *found = nullptr;
        if (!view.renderer())
            return nullptr;
        for (SpecButton *button : view.renderer()->findChildren<SpecButton *>()) {
            if (button->text() == text)
                found = button;
        }
        return found;
    }

    // Whether a transition still runs on a widget inside `within`.
    static bool moving(const QWidget &within)
    {
        const auto widgets = within.findChildren<QWidget *>();
        return std::any_of(widgets.begin(), widgets.end(), [](QWidget *w) { return Transition::isRunning(w); });
    }

    // `shown` in a dark and a light theme: <name>-<theme>.png when pictures are wanted.
    // Each waits until no transition runs in it and `settled` holds, if given.
    void themeShots(QWidget &shown, const QString &name, const std::function<bool()> &settled = {})
    {
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            app->theme().setTheme(theme);
            QCoreApplication::processEvents();
            EXPECT_TRUE(waitUntil([&] { return !moving(shown) && (!settled || settled()); }, 30000))
                << name.toStdString();
            EXPECT_TRUE(saveScreenshot(shown, name + u'-' + rawValue(theme)));
        }
    }
};

} // namespace vantle::test
