#pragma once

#include "chrome/WindowControls.h"
#include "theme/ThemeStore.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The themed frame of a sheet: the content on the palette's background with
// the accent as its tint, under a top bar on the surface colour that holds
// the close circle (when a close action is given) and the title. Colours
// follow the theme store and change at once with the theme.
class SheetChrome : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    static constexpr int HeaderSpacing = 12;
    static constexpr int HeaderHorizontalPadding = 16;
    static constexpr int HeaderVerticalPadding = 8;
    static constexpr double ControlsSize = 12.0;
    static constexpr double ControlsGap = 8.0;

    // Takes ownership of `content`.
    SheetChrome(QWidget *content, const QString &title, Action onClose, ThemeStore &theme, QWidget *parent = nullptr);
    // A chrome over the whole of `sheet`, edge to edge, as most sheets show
    // their content.
    static SheetChrome *fill(QWidget *sheet, QWidget *content, const QString &title, Action onClose, ThemeStore &theme);

    QWidget *content() const { return m_content; }
    QWidget *header() const { return m_header; }
    QLabel *titleLabel() const { return m_title; }
    // None when the sheet has no close action.
    WindowControls *windowControls() const { return m_controls; }

    // Lists and forms inside show the sheet's background, not their own; call
    // again after adding scrolling views to the content later.
    void hideScrollingBackgrounds();

    // A text button in the accent at the trailing end of the top bar (the
    // sheet's "Done"), the default button, following the theme.
    QPushButton *addTrailingButton(const QString &text, const char *name);

private:
    void applyTheme();

    ThemeStore &m_theme;
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    WindowControls *m_controls = nullptr;
    QPointer<QWidget> m_content;
};
