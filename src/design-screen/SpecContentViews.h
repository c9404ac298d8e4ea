#pragma once

#include "design-screen/SpecViewContext.h"

#include <QString>

#include <optional>

class QWidget;

// The views of the leaf kinds: text, image, button, link, text field,
// toggle, badge, streak, divider, spacer and the unknown kind. In edit mode
// the interactive ones take no input.
class SpecContentViews
{
public:
    static QWidget *textView(const SpecViewContext &context);
    static QWidget *imageView(const SpecViewContext &context);
    static QWidget *buttonView(const SpecViewContext &context);
    static QWidget *linkView(const SpecViewContext &context);
    static QWidget *textFieldView(const SpecViewContext &context);
    static QWidget *toggleView(const SpecViewContext &context);
    static QWidget *badgeView(const SpecViewContext &context);
    static QWidget *streakView(const SpecViewContext &context);
    static QWidget *dividerView(const SpecViewContext &context);
    static QWidget *spacerView(const SpecViewContext &context);
    static QWidget *unknownView(const SpecViewContext &context);

    // A streak's number: the fraction dropped, held in 64 bits; NaN is 0.
    static long long streakCount(double value);
    // The file of an "assetPath" when it lies, links resolved, below the
    // current project folder.
    static std::optional<QString> projectAssetPath(const QString &assetPath);
    // No pointer input and no focus while the canvas edits.
    static void makeInert(QWidget *control, bool editing);
};
