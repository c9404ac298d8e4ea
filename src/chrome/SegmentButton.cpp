/*
 * Builds checkable text buttons and styles them, or a tab bar, as one segmented control. Both
 * styling functions share one colour template and differ only in the selectors they pass and in
 * how they round the outer corners. The colours are written into the style sheet as text, so a
 * sheet keeps the old theme until its function runs again.
 */
#include "chrome/SegmentButton.h"

#include "theme/Palette.h"

#include <QTabBar>
#include <QToolButton>

QToolButton *makeSegmentButton(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    // Checkable but not exclusive: no button group is set up here, so choosing one segment does
    // not by itself uncheck the others.
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

namespace {

// The chosen rule swaps the colours: text in the background colour on an accent fill. It sets no
// border or padding, so those carry over from the first rule and a segment keeps its size when
// chosen.
QString segmentColours(const char *selector, const char *chosen, const Palette &palette)
{
    return QStringLiteral("%1 { color: %3; background: %4; border: 1px solid %5; padding: 3px 10px; }"
                          "%2 { color: %6; background: %7; }")
        .arg(QLatin1String(selector), QLatin1String(chosen), palette.plain, palette.background, palette.border,
             palette.background, palette.accent);
}

} // namespace

void styleSegments(const QList<QToolButton *> &segments, const Palette &palette)
{
    const QString colours = segmentColours("QToolButton", "QToolButton:checked", palette);
    // A segment can be first and last at once: with one button both tests hold and all four
    // corners are rounded. With three, the middle one gets the colours alone.
    for (qsizetype i = 0; i < segments.size(); ++i) {
        QString corners;
        if (i == 0)
            corners += QStringLiteral("QToolButton { border-top-left-radius: 6px; border-bottom-left-radius: 6px; }");
        if (i == segments.size() - 1)
            corners += QStringLiteral("QToolButton { border-top-right-radius: 6px; border-bottom-right-radius: 6px; }");
        segments[i]->setStyleSheet(colours + corners);
    }
}

void styleSegmentTabs(QTabBar *tabs, const Palette &palette)
{
    tabs->setDrawBase(false);
    tabs->setStyleSheet(segmentColours("QTabBar::tab", "QTabBar::tab:selected", palette)
                        + QStringLiteral("QTabBar::tab:first { border-top-left-radius: 6px; "
                                         "border-bottom-left-radius: 6px; }"
                                         "QTabBar::tab:last { border-top-right-radius: 6px; "
                                         "border-bottom-right-radius: 6px; }"));
}
