/*
 * Builds small element trees from JSON, shows them in a SpecRenderer and checks the widgets that
 * come out: text, colours, geometry and what a click does. The fixture's render() replaces the
 * tree and the view but keeps the SpecState and UISpecStore, so a value clicked or typed in one
 * render still counts in the next, and several tests rely on that. Widgets are looked up by type
 * and object name, or read through dynamic properties, so those names are part of what is checked.
 * Pointers taken from one render are dead after the next.
 */
#include "design-screen/SpecActionRunner.h"
#include "design-screen/SpecButton.h"
#include "design-screen/SpecChip.h"
#include "design-screen/SpecContainerViews.h"
#include "design-screen/SpecContentViews.h"
#include "design-screen/SpecHeatmap.h"
#include "design-screen/SpecMenu.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/SpecRoundedBox.h"
#include "design-screen/SpecSelectionOutline.h"
#include "design-screen/SpecTabItem.h"
#include "design-screen/SpecToggle.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "images/ImageFileCache.h"
#include "project/ProjectStore.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/ThemePalette.h"
#include "support/UrlCatcher.h"
#include "theme/Color.h"
#include "theme/Palette.h"

#include <QChartView>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using vantle::test::AppPaletteScope;
using vantle::test::TempProject;

// One rendered screen of its own: the tree, its state and a store.
class SpecRendererTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    // Runs once all members exist, so the temporary folder is there although it is declared after
    // the store that gets its path.
    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }

    // Shows the JSON as a live screen and returns its renderer, which the fixture keeps owning.
    // Only the tree and the view are new; state, store and picture cache carry over from earlier
    // renders in the same test.
    SpecRenderer *render(const char *json, bool editing = false)
    {
        // Set on each call and before the renderer is built, so an earlier render in edit mode
        // doesn't leak into one that leaves the argument out.
        store.setEditing(editing);
        root.reset(SpecNode::fromJSON(QJsonDocument::fromJson(json).object()));
        view = std::make_unique<SpecRenderer>(*root, state, store, images);
        // The fixed 360 × 600 lets tests compare positions and widths with known numbers.
        view->resize(360, 600);
        view->show();
        // Lets pending show and layout events run; without them the geometry read by the tests
        // might not be settled.
        QCoreApplication::processEvents();
        return view.get();
    }

    // First descendant of the type, narrowed by object name if one is given, or null if there is
    // none. Some tests use the null to show that a widget was not made.
    template<typename T> T *find(const char *name = nullptr) const
    {
        return name ? view->findChild<T *>(QLatin1String(name)) : view->findChild<T *>();
    }

    // A drawn symbol can't be compared with a name, so the name is read from the label's dynamic
    // property. The label must exist, since it is dereferenced unchecked.
    QString symbolOf(const char *name = "specSymbol") const
    {
        return find<QLabel>(name)->property("symbolName").toString();
    }

    // Members go in reverse order of declaration: the view is destroyed first, then the tree,
    // cache, store and state it was given by reference, and the project folder after them.
    TempProject project;
    SpecState state;
    UISpecStore store;
    ImageFileCache images;
    std::unique_ptr<SpecNode> root;
    std::unique_ptr<SpecRenderer> view;
};

// The colour that images, buttons and badges are expected to take when the JSON names none.
const QColor green(52, 199, 89);

TEST_F(SpecRendererTest, TextShowsItsTextVerbatim)
{
    // A missing text gives an empty label, not a missing one.
    render(R"({"type": "text"})");
    EXPECT_EQ(find<QLabel>("specText")->text(), QString());
    // With both keys present "text" wins over "label". Plain text format keeps the asterisks as
    // typed instead of letting the label interpret markup.
    render(R"({"type": "label", "text": "Hi *there*", "label": "no"})");
    EXPECT_EQ(find<QLabel>("specText")->text(), QStringLiteral("Hi *there*"));
    EXPECT_EQ(find<QLabel>("specText")->textFormat(), Qt::PlainText);
}

TEST_F(SpecRendererTest, ImageDefaultsToAGreenQuestionMark)
{
    render(R"({"type": "image"})");
    EXPECT_EQ(symbolOf(), QStringLiteral("questionmark"));
    // 22 is the symbol size when the JSON gives no "size".
    EXPECT_EQ(find<QLabel>("specSymbol")->property("symbolSize").toDouble(), 22);
    EXPECT_EQ(find<QLabel>("specSymbol")->property("symbolColor").value<QColor>(), green);
    // The file doesn't exist in the project, so the element falls back to its "icon"; the question
    // mark is left for when that is missing too.
    render(R"({"type": "icon", "assetPath": "missing.png", "icon": "star"})");
    EXPECT_EQ(symbolOf(), QStringLiteral("star"));
}

TEST_F(SpecRendererTest, ProjectPictureIsFittedAndRounded)
{
    QImage picture(100, 50, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The folder has to exist first, because saving an image doesn't create directories.
    project.mkdir(QStringLiteral("assets"));
    ASSERT_TRUE(picture.save(project.filePath(QStringLiteral("assets/pic.png"))));
    // The size is given as a string on purpose: "48" has to count as the number 48.
    render(R"({"type": "image", "assetPath": "assets/pic.png", "size": "48", "corner": 8})");
    const QPixmap shown = find<QLabel>("specPicture")->pixmap();
    // The picture is scaled to fit a 48 square with its proportions kept: 100 × 50 times 0.48 is
    // 48 × 24. The device independent size is compared so that the result holds on a screen with a
    // higher pixel ratio.
    EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(48, 24));
    const QImage pixels = shown.toImage();
    // A corner radius of 8 cuts the outermost pixel away completely, while the middle keeps the
    // picture's own colour.
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0);
    EXPECT_EQ(pixels.pixelColor(pixels.width() / 2, pixels.height() / 2), QColor(Qt::red));
}

TEST_F(SpecRendererTest, AssetPathsOutsideTheProjectShowTheSymbol)
{
    // A second temporary folder plays the part of a place on disk that doesn't belong to the open
    // project.
    TempProject outside;
    QImage picture(10, 10, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(outside.filePath(QStringLiteral("secret.png"))));
    // The link's own name lies inside the project but its target doesn't, so a check of the path
    // text alone would let it through.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.png")), project.filePath(QStringLiteral("link.png"))));
    // A link, a path that climbs with "..", and an absolute path: each has to yield no path at
    // all.
    for (const QString &path : {QStringLiteral("link.png"), QStringLiteral("../secret.png"), outside.filePath(QStringLiteral("secret.png"))}) {
        EXPECT_FALSE(SpecContentViews::projectAssetPath(path)) << path.toStdString();
    }
    // The refused path is treated like a missing file, so the default symbol appears and not the
    // picture.
    render(R"({"type": "image", "assetPath": "link.png"})");
    EXPECT_EQ(symbolOf(), QStringLiteral("questionmark"));
}

TEST_F(SpecRendererTest, ButtonLooksAndStyles)
{
    render(R"({"type": "button"})");
    auto *button = find<SpecButton>();
    EXPECT_EQ(button->text(), QStringLiteral("Button"));
    EXPECT_EQ(button->look(), SpecButton::Look::filled);
    EXPECT_EQ(button->tint(), green);
    // Style names are matched without regard to case.
    render(R"({"type": "button", "style": "BORDERED", "text": "Go"})");
    EXPECT_EQ(find<SpecButton>()->look(), SpecButton::Look::bordered);
    EXPECT_EQ(find<SpecButton>()->text(), QStringLiteral("Go"));
    // A style that isn't known falls back to the filled look instead of leaving the button
    // unstyled.
    render(R"({"type": "button", "style": "fancy"})");
    EXPECT_EQ(find<SpecButton>()->look(), SpecButton::Look::filled);
}

TEST_F(SpecRendererTest, ButtonEnabledByToggleRunsItsAlert)
{
    // Toggle and button are tied together only by the key "agree" in the state; neither knows of
    // the other.
    render(R"({"type": "vstack", "children": [
        {"type": "toggle", "key": "agree", "label": "I agree"},
        {"type": "button", "enabledWhen": "agree", "action": "alert:Thanks"}]})");
    auto *button = find<SpecButton>();
    // The key has no value yet, which counts as false, so the button starts disabled and faded to
    // 0.35.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_DOUBLE_EQ(button->shownOpacity(), 0.35);
    // A disabled button must swallow the click, so no alert may reach the state.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(state.alertMessage());
    QTest::mouseClick(find<SpecToggle>(), Qt::LeftButton);
    EXPECT_TRUE(state.boolValue(QStringLiteral("agree")));
    // The same button pointer is used as before: the state change has to update the live widget
    // without a new render.
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(state.alertMessage(), QStringLiteral("Thanks"));
}

TEST_F(SpecRendererTest, NegatedConditionAndEditModeLookEnabled)
{
    // An unset key reads as false, so its negation holds and the button starts enabled.
    render(R"({"type": "button", "enabledWhen": "!agree", "action": "alert:x"})");
    EXPECT_TRUE(find<SpecButton>()->isEnabled());
    state.setBool(QStringLiteral("agree"), true);
    EXPECT_FALSE(find<SpecButton>()->isEnabled());
    // "agree" is still true from the lines above, so the condition fails here; edit mode shows the
    // button enabled all the same.
    render(R"({"type": "button", "enabledWhen": "!agree", "action": "alert:x"})", true);
    auto *button = find<SpecButton>();
    EXPECT_TRUE(button->isEnabled());
    // Mouse events pass through the button to the renderer beneath, which needs them to select the
    // element.
    EXPECT_TRUE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Calling click() goes round the mouse attribute, so this shows that the action itself is held
    // back in edit mode.
    button->click();
    EXPECT_FALSE(state.alertMessage());
}

TEST_F(SpecRendererTest, LinksOpenOnlyWebAndMailAddresses)
{
    // The caption falls back in steps: first to the address, and to "Link" if there is no address
    // either.
    render(R"({"type": "link"})");
    EXPECT_EQ(find<SpecButton>("specLink")->text(), QStringLiteral("Link"));
    render(R"({"type": "link", "url": "https://example.com/a"})");
    EXPECT_EQ(find<SpecButton>("specLink")->text(), QStringLiteral("https://example.com/a"));
    // Collects the https address that the click opens, so the test can compare it.
    vantle::test::UrlCatcher https(QStringLiteral("https"));
    find<SpecButton>("specLink")->click();
    EXPECT_EQ(https.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.com/a"))});
    // The scheme decides, in upper or lower case: http, https and mailto open, while other schemes
    // and text without a scheme don't.
    struct Case { const char *url; bool opens; };
    const Case cases[] = {{"http://a.test", true}, {"HTTPS://a.test", true}, {"mailto:a@b.test", true},
                          {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"ftp://a.test", false},
                          {"vantle://x", false}, {"not a url", false}};
    for (const Case &c : cases)
        EXPECT_EQ(SpecActionRunner::openableURL(QJsonValue(QLatin1String(c.url))).has_value(), c.opens) << c.url;
    // A value that isn't a string gives no address, instead of being turned into text.
    EXPECT_FALSE(SpecActionRunner::openableURL(QJsonValue(5)));
}

TEST_F(SpecRendererTest, TextFieldsWithoutKeyShareField)
{
    // The first two fields have no key and so share the key "field". The second has "secure" as a
    // string, the third as a real boolean.
    render(R"({"type": "vstack", "children": [{"type": "textfield"}, {"type": "input", "secure": "true"},
        {"type": "textfield", "key": "pw", "secure": true}]})");
    const QList<QLineEdit *> fields = view->findChildren<QLineEdit *>();
    ASSERT_EQ(fields.size(), 3);
    fields[0]->setFocus();
    QTest::keyClicks(fields[0], QStringLiteral("hello"));
    // Typing goes from the first field into the state and from there into the second, which shows
    // the text without being touched.
    EXPECT_EQ(state.string(QStringLiteral("field")), QStringLiteral("hello"));
    EXPECT_EQ(fields[1]->text(), QStringLiteral("hello"));
    // Only the boolean true hides the input; the string "true" leaves the field readable. Numbers
    // are treated more loosely, as "48" is accepted for a size.
    EXPECT_EQ(fields[1]->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(fields[2]->echoMode(), QLineEdit::Password);
    // The third field has a key of its own, so the shared text doesn't reach it.
    EXPECT_TRUE(fields[2]->text().isEmpty());
}

TEST_F(SpecRendererTest, FieldAndToggleTextTakeTheThemeTextColour)
{
    for (const AppTheme theme : {AppTheme::light, AppTheme::matrix}) {
        SCOPED_TRACE(rawValue(theme).toStdString());
        // Has to be in place before render(), so that the widgets are built under this theme's
        // colours.
        const AppPaletteScope colours(theme);
        const QColor text = Color::fromHex(Palette::forTheme(theme).plain);
        render(R"({"type": "vstack", "children": [{"type": "textfield", "placeholder": "Email"},
            {"type": "toggle", "label": "Notifications"}]})");
        EXPECT_EQ(find<QLineEdit>()->palette().color(QPalette::Text), text);
        auto *toggle = find<SpecToggle>();
        EXPECT_EQ(toggle->labelColor(), text);
        // The label is drawn in it: some opaque pixels left of the track have that colour.
        const QImage drawn = toggle->grab().toImage();
        // The image is measured in device pixels but the widget's width in logical ones, so the
        // limit below is multiplied by the ratio. The rightmost 48 units hold the track and are
        // left out.
        const qreal ratio = drawn.devicePixelRatio();
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < int((toggle->width() - 48) * ratio); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                // Smoothed glyph edges blend with what is behind them, so a pixel counts if it is
                // opaque and each channel is within 24 of the wanted colour.
                inked += pixel.alpha() == 255 && std::abs(pixel.red() - text.red()) < 24
                         && std::abs(pixel.green() - text.green()) < 24 && std::abs(pixel.blue() - text.blue()) < 24;
            }
        }
        EXPECT_GT(inked, 0);
    }
}

TEST_F(SpecRendererTest, ToggleIsAlwaysGreenAndInertWhileEditing)
{
    // The "color" is there to be ignored: the track has to show the toggle's fixed colour when on.
    render(R"({"type": "toggle", "key": "dark", "color": "red"})");
    QTest::mouseClick(find<SpecToggle>(), Qt::LeftButton);
    EXPECT_TRUE(state.boolValue(QStringLiteral("dark")));
    const QColor track = find<SpecToggle>()->grab().toImage().pixelColor(find<SpecToggle>()->width() - 20,
                                                                         find<SpecToggle>()->height() / 2 - 8);
    // A drawn pixel may be off by a little from the constant, hence the margin of 6 for each
    // channel.
    EXPECT_NEAR(track.red(), SpecToggle::onColor.red(), 6);
    EXPECT_NEAR(track.green(), SpecToggle::onColor.green(), 6);
    EXPECT_NEAR(track.blue(), SpecToggle::onColor.blue(), 6);
    // "switch" is another word for a toggle. In edit mode it lets the mouse through, as the button
    // does.
    render(R"({"type": "switch"})", true);
    EXPECT_TRUE(find<SpecToggle>()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(SpecRendererTest, BadgeAndStreak)
{
    render(R"({"type": "badge", "label": "New"})");
    auto *badge = find<SpecRoundedBox>("specBadge");
    // rgb() drops the alpha, so the hue is compared here and the 15 % opacity on its own in the
    // next check.
    EXPECT_EQ(badge->fillColor().rgb(), green.rgb());
    EXPECT_NEAR(badge->fillColor().alphaF(), 0.15, 0.01);
    // A badge without an icon makes no symbol label at all, not an empty one.
    EXPECT_EQ(badge->findChild<QLabel *>("specSymbol"), nullptr);
    struct Case { const char *json; const char *shown; };
    // Fractions are cut, so 12.9 shows 12; a numeric string counts as its number; a missing count
    // is 0. 1e300 is held at the largest long long, because converting a double that doesn't fit
    // is undefined in C++.
    const Case cases[] = {{R"({"type": "streak", "count": 12.9})", "12"}, {R"({"type": "streak", "count": "-3"})", "-3"},
                          {R"({"type": "streak"})", "0"}, {R"({"type": "streak", "count": 1e300})", "9223372036854775807"}};
    for (const Case &c : cases) {
        render(c.json);
        EXPECT_EQ(find<QLabel>("specStreakCount")->text(), QLatin1String(c.shown)) << c.json;
    }
    // Looks at the last case rendered by the loop; the flame and its orange don't depend on the
    // count.
    EXPECT_EQ(symbolOf(), QStringLiteral("flame.fill"));
    EXPECT_EQ(find<QLabel>("specSymbol")->property("symbolColor").value<QColor>(), QColor(255, 149, 0));
    // NaN fails every ordered comparison, so limiting to a range doesn't catch it, and it has to
    // be turned into 0 separately.
    EXPECT_EQ(SpecContentViews::streakCount(std::nan("")), 0);
    EXPECT_EQ(SpecContentViews::streakCount(-1e300), std::numeric_limits<long long>::min());
}

TEST_F(SpecRendererTest, SpacerKeepsItsLeastLength)
{
    // With a spacing of 0, whatever lies between the two labels comes from the spacer.
    render(R"({"type": "vstack", "spacing": 0, "children": [{"type": "text", "text": "a"},
        {"type": "spacer", "minLength": 20}, {"type": "text", "text": "b"}]})");
    // At the usual height of 600 the spacer would grow well past 20 and prove nothing. 60 leaves
    // little room, so the least length is what counts.
    view->resize(360, 60);
    QCoreApplication::processEvents();
    const QList<QLabel *> texts = view->findChildren<QLabel *>("specText");
    ASSERT_EQ(texts.size(), 2);
    // From the lower edge of the first label to the top of the second. Both are mapped to the
    // view, since a label's own position is relative to its parent.
    const int gap = texts[1]->mapTo(view.get(), QPoint()).y() - (texts[0]->mapTo(view.get(), QPoint()).y() + texts[0]->height());
    EXPECT_GE(gap, 20);
}

TEST_F(SpecRendererTest, HorizontalStackAlignsAndSpaces)
{
    // The large title makes the first label taller, so that bottom alignment can be told from
    // centring or aligning at the top.
    render(R"({"type": "hstack", "align": "bottom", "spacing": "4", "children": [
        {"type": "text", "text": "a", "font": "largeTitle"}, {"type": "text", "text": "b"}]})");
    const QList<QLabel *> texts = view->findChildren<QLabel *>("specText");
    ASSERT_EQ(texts.size(), 2);
    const QRect a(texts[0]->mapTo(view.get(), QPoint()), texts[0]->size());
    const QRect b(texts[1]->mapTo(view.get(), QPoint()), texts[1]->size());
    EXPECT_EQ(a.bottom(), b.bottom());
    // QRect::right() is the last column inside the rectangle, hence the extra 1. A label at 0 that
    // is 10 wide has right() 9; with the next at 14 the gap is 14 − 9 − 1 = 4.
    EXPECT_EQ(b.left() - a.right() - 1, 4);
}

TEST_F(SpecRendererTest, ScrollAxisAndListSeparators)
{
    render(R"({"type": "scroll", "axis": "Horizontal", "align": "trailing"})");
    EXPECT_TRUE(find<QScrollArea>("specHorizontalScroll"));
    // An axis that isn't known gives a vertical scroll area.
    render(R"({"type": "scroll", "axis": "x"})");
    EXPECT_TRUE(find<QScrollArea>("specVerticalScroll"));
    render(R"({"type": "list", "children": [{"type": "text"}, {"type": "text"}, {"type": "text"}]})");
    // Separators stand between rows and not after the last: three rows give two, a single row
    // gives none.
    EXPECT_EQ(view->findChildren<QWidget *>("specListSeparator").size(), 2);
    render(R"({"type": "list", "children": [{"type": "text"}]})");
    EXPECT_EQ(view->findChildren<QWidget *>("specListSeparator").size(), 0);
}

TEST_F(SpecRendererTest, CardBackgroundsAndShadow)
{
    render(R"({"type": "card", "children": [{"type": "text", "text": "x"}]})");
    auto *card = find<SpecRoundedBox>("specCard");
    // A bare card is white at alpha 15 of 255, with padding of 16, corners of 12 and no shadow,
    // and it takes the full width.
    EXPECT_EQ(card->fillColor(), QColor(255, 255, 255, 15));
    EXPECT_EQ(card->radius(), 12);
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(16, 16, 16, 16));
    EXPECT_EQ(card->graphicsEffect(), nullptr);
    EXPECT_EQ(card->width(), view->width());

    // Frosted wins: the gradient in the same JSON is dropped, not painted as well.
    render(R"({"type": "card", "frosted": true, "gradient": ["#ff0000", "#0000ff"]})");
    EXPECT_TRUE(find<SpecRoundedBox>("specCard")->property("frosted").toBool());
    EXPECT_TRUE(find<SpecRoundedBox>("specCard")->gradient().isEmpty());
    render(R"({"type": "card", "gradient": ["#ff0000", "#0000ff"]})");
    EXPECT_EQ(find<SpecRoundedBox>("specCard")->gradient(), (QList<QColor>{Qt::red, Qt::blue}));
    // An empty gradient counts as none, so the plain background is used, and that one may be a
    // colour name.
    render(R"({"type": "card", "gradient": [], "background": "blue"})");
    EXPECT_EQ(find<SpecRoundedBox>("specCard")->fillColor(), *Color::fromName(QStringLiteral("blue")));
    // Gradient stops are read as hex only, so the name "red" ends up black.
    render(R"({"type": "card", "gradient": ["red"]})");
    EXPECT_EQ(find<SpecRoundedBox>("specCard")->gradient(), QList<QColor>{Qt::black});

    // An empty object is enough to ask for a shadow with the defaults: 4 down, black at alpha 77,
    // about 30 %.
    render(R"({"type": "card", "shadow": {}})");
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(find<SpecRoundedBox>("specCard")->graphicsEffect());
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->offset(), QPointF(0, 4));
    EXPECT_EQ(shadow->color(), QColor(0, 0, 0, 77));
    // The shadow has to be an object; a bare true gives none.
    render(R"({"type": "card", "shadow": true})");
    EXPECT_EQ(find<SpecRoundedBox>("specCard")->graphicsEffect(), nullptr);
}

TEST_F(SpecRendererTest, ChipSelectionsLiveInTheState)
{
    // Neither element has a key, and both kinds fall back to the same one, "chips", so they act as
    // a single selection.
    render(R"({"type": "vstack", "children": [{"type": "chips", "items": ["A", "B", "C"]},
        {"type": "segmented", "items": ["A", "B", "C"]}]})");
    const QList<SpecChip *> chips = view->findChildren<SpecChip *>();
    ASSERT_EQ(chips.size(), 6);
    // One character for each chip, its text if selected and a dash if not; the first three belong
    // to the chips, the last three to the segmented control.
    const auto selected = [&] {
        QString shown;
        for (SpecChip *chip : chips)
            shown += chip->isSelected() ? chip->text() : QStringLiteral("-");
        return shown;
    };
    // With nothing stored, each group shows its first item as selected.
    EXPECT_EQ(selected(), QStringLiteral("A--A--"));
    chips[2]->click();
    EXPECT_EQ(state.string(QStringLiteral("chips")), QStringLiteral("C"));
    EXPECT_EQ(selected(), QStringLiteral("--C--C"));
    // A stored value that matches no item selects nothing; the first item stands in only when no
    // value is stored.
    state.setString(QStringLiteral("chips"), QStringLiteral("Z"));
    EXPECT_EQ(selected(), QStringLiteral("------"));

    render(R"({"type": "chips", "items": ["A", "B"]})", true);
    // In edit mode the click must leave the state alone, so the "Z" from above is still there.
    view->findChildren<SpecChip *>()[1]->click();
    EXPECT_EQ(state.string(QStringLiteral("chips")), QStringLiteral("Z"));
}

TEST_F(SpecRendererTest, TabBarWithoutLabelsKeepsTheFirstTab)
{
    render(R"({"type": "tabbar", "items": [{"icon": "house"}, {"icon": "gearshape"}]})");
    const QList<SpecTabItem *> tabs = view->findChildren<SpecTabItem *>();
    ASSERT_EQ(tabs.size(), 2);
    // Tabs are told apart by their labels. Without labels a click can't name the second tab, so
    // the first stays selected.
    tabs[1]->click();
    EXPECT_TRUE(tabs[0]->isSelected());
    EXPECT_FALSE(tabs[1]->isSelected());
    // With labels the clicked tab's label is stored under the given key, and the selection follows
    // it.
    render(R"({"type": "tabs", "key": "t", "items": [{"label": "Home"}, {"label": "Me"}]})");
    view->findChildren<SpecTabItem *>()[1]->click();
    EXPECT_EQ(state.string(QStringLiteral("t")), QStringLiteral("Me"));
    EXPECT_TRUE(view->findChildren<SpecTabItem *>()[1]->isSelected());
}

TEST_F(SpecRendererTest, HeatmapOpacitiesAndGrid)
{
    render(R"({"type": "heatmap", "values": [0, 0.5, 1, 2, -1, "x", 0.25, 0.75]})");
    // The string "x" is left out, so seven cells remain and fit one row: 7 × 14 plus 6 gaps of 3
    // is 116 wide, and 14 high. Counted as a cell, it would start a second row.
    EXPECT_EQ(find<SpecHeatmap>()->sizeHint(), QSize(116, 14));
    const double values[] = {0, 0.5, 1, 2, -1, 0.25, 0.75};
    // The value is limited to 0 to 1 and mapped to 0.12 + 0.88 × value, so empty cells stay
    // visible: 0.25 gives 0.34, 2 gives 1 and −1 gives 0.12.
    const double expected[] = {0.12, 0.56, 1, 1, 0.12, 0.34, 0.78};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(SpecHeatmap::cellOpacity(values[i]), expected[i], 1e-9);
    render(R"({"type": "calendar", "values": [0, 0, 0, 0, 0, 0, 0, 0]})");
    // The eighth cell wraps after seven columns: two rows of 14 and a gap of 3 make 31.
    EXPECT_EQ(find<SpecHeatmap>()->sizeHint(), QSize(116, 31));
}

TEST_F(SpecRendererTest, ChartCategoriesAndKind)
{
    render(R"({"type": "chart", "values": [3, 5], "labels": ["Mon"]})");
    auto *chart = find<QChartView>("specChart");
    // There are fewer labels than values, so the second bar is named by its position, counted from
    // 1.
    EXPECT_EQ(chart->property("categories").toStringList(), (QStringList{QStringLiteral("Mon"), QStringLiteral("2")}));
    EXPECT_FALSE(chart->property("lineChart").toBool());
    EXPECT_EQ(chart->height(), 160);
    render(R"({"type": "chart", "values": [1], "kind": "LINE", "height": 90})");
    EXPECT_TRUE(find<QChartView>("specChart")->property("lineChart").toBool());
    EXPECT_EQ(find<QChartView>("specChart")->height(), 90);
    // Strings are not taken as chart values, so nothing is left to plot and there are no
    // categories.
    render(R"({"type": "chart", "values": ["3", "5"]})");
    EXPECT_TRUE(find<QChartView>("specChart")->property("categories").toStringList().isEmpty());
}

TEST_F(SpecRendererTest, MenusAndTheFloatingMenu)
{
    render(R"({"type": "menu"})");
    auto *menu = find<QToolButton>("specMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->text(), QStringLiteral("Menu"));
    EXPECT_TRUE(menu->menu()->actions().isEmpty());
    render(R"({"type": "menu", "style": "Floating"})");
    EXPECT_TRUE(find<QToolButton>("specMenu"));
    // The requested size of 30 doesn't shrink the floating button below 56 × 56.
    render(R"({"type": "popupmenu", "style": "floating", "size": 30, "items": [{"label": "Hi", "action": "alert:hi"}]})");
    auto *floating = find<QToolButton>("specFloatingMenu");
    ASSERT_TRUE(floating);
    EXPECT_EQ(floating->size(), QSize(56, 56));
    ASSERT_EQ(floating->menu()->actions().size(), 1);
    // Triggering the entry runs its action without opening the popup.
    floating->menu()->actions()[0]->trigger();
    EXPECT_EQ(state.alertMessage(), QStringLiteral("hi"));
}

TEST_F(SpecRendererTest, UnknownKindsSayTheirType)
{
    // The type is shown as it was written, capital included, and the children of an unknown
    // element are not rendered.
    render(R"({"type": "Carousel", "children": [{"type": "text", "text": "hidden"}]})");
    EXPECT_EQ(find<QLabel>("specUnknown")->text(), QStringLiteral("⚠️ unknown: Carousel"));
    EXPECT_EQ(find<QLabel>("specText"), nullptr);
    render(R"({"type": ""})");
    EXPECT_EQ(find<QLabel>("specUnknown")->text(), QStringLiteral("⚠️ unknown: "));
    // Known types are matched without regard to case, so "Badge" is a badge and not unknown.
    render(R"({"type": "Badge", "label": "x"})");
    EXPECT_TRUE(find<SpecRoundedBox>("specBadge"));
}

TEST_F(SpecRendererTest, WrapperPadsSizesAndFills)
{
    // Padding is done by a wrapper around the element, and "12" counts as a number.
    render(R"({"type": "badge", "label": "x", "pad": "12"})");
    auto *frame = find<QWidget>("specFrame");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
    // "12px" is no number and the string "true" no boolean, so neither wrapper is made.
    render(R"({"type": "badge", "label": "x", "pad": "12px", "fill": "true"})");
    EXPECT_FALSE(find<QWidget>("specFrame"));
    EXPECT_FALSE(find<QWidget>("specFill"));
    render(R"({"type": "vstack", "children": [{"type": "badge", "label": "x", "width": 120, "height": 40, "fill": true}]})");
    auto *sized = find<QWidget>("specFrame");
    EXPECT_EQ(sized->size(), QSize(120, 40));
    EXPECT_EQ(find<QWidget>("specFill")->width(), view->width());
    // The fill wrapper spans the 360 of the view and centres the sized frame in it: (360 − 120) /
    // 2 = 120 from the left.
    EXPECT_EQ(sized->mapTo(view.get(), QPoint()).x(), (view->width() - 120) / 2);
    // A scroll element takes neither padding nor a context menu from the wrapper, though the JSON
    // asks for both.
    render(R"({"type": "scroll", "pad": 30, "contextMenu": [{"label": "A"}]})");
    EXPECT_FALSE(find<QWidget>("specFrame"));
    EXPECT_EQ(view->content()->contextMenuPolicy(), Qt::DefaultContextMenu);
}

TEST_F(SpecRendererTest, ContextMenuOutsideEditModeOnly)
{
    const char *spec = R"({"type": "text", "text": "t", "contextMenu": [
        {"label": "Delete", "icon": "trash", "destructive": true, "action": "alert:Deleted"}]})";
    render(spec);
    QWidget *element = view->content();
    // With this policy Qt answers a right click by emitting a signal, which is emitted by hand
    // below.
    ASSERT_EQ(element->contextMenuPolicy(), Qt::CustomContextMenu);
    emit element->customContextMenuRequested(QPoint(1, 1));
    // The menu is made on request as a child of the element, which is why it can be found only
    // after the signal.
    auto *menu = element->findChild<QMenu *>("specContextMenu");
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction *entry = menu->actions()[0];
    EXPECT_EQ(entry->text(), QStringLiteral("Delete"));
    EXPECT_TRUE(entry->property("destructive").toBool());
    EXPECT_FALSE(entry->icon().isNull());
    entry->trigger();
    EXPECT_EQ(state.alertMessage(), QStringLiteral("Deleted"));
    // Closed before the next render destroys the element that owns it.
    menu->close();

    // An empty list gives no menu, and a single entry that isn't an object, such as "B", discards
    // the whole list.
    for (const char *none : {R"({"type": "text", "contextMenu": []})", R"({"type": "text", "contextMenu": [{"label": "A"}, "B"]})"}) {
        render(none);
        EXPECT_EQ(view->content()->contextMenuPolicy(), Qt::DefaultContextMenu) << none;
    }
    render(spec, true);
    EXPECT_EQ(view->content()->contextMenuPolicy(), Qt::DefaultContextMenu);
}

TEST_F(SpecRendererTest, DestructiveMenuEntriesReadInRed)
{
    const QColor red = *Color::fromName(QStringLiteral("red"));
    // Allows 24 on each channel for smoothed edges, as the theme colour test does.
    const auto nearRed = [&](const QColor &pixel) {
        return pixel.alpha() == 255 && std::abs(pixel.red() - red.red()) < 24 && std::abs(pixel.green() - red.green()) < 24
               && std::abs(pixel.blue() - red.blue()) < 24;
    };
    struct Row
    {
        const char *name;
        const char *json;
    };
    // The same two entries reached in two ways, by right click and by a menu button, since both
    // have to mark the second one.
    const Row rows[] = {
        {"context menu", R"({"type": "text", "text": "t", "contextMenu": [
            {"label": "Share", "icon": "square.and.arrow.up"}, {"label": "Delete", "icon": "trash", "destructive": true}]})"},
        {"menu element", R"({"type": "menu", "items": [
            {"label": "Share", "icon": "square.and.arrow.up"}, {"label": "Delete", "icon": "trash", "destructive": true}]})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        render(row.json);
        SpecMenu *menu = nullptr;
        // Only the menu element has such a button; for the other row the popup has to be requested
        // first.
        if (auto *button = find<QToolButton>("specMenu")) {
            menu = qobject_cast<SpecMenu *>(button->menu());
        } else {
            emit view->content()->customContextMenuRequested(QPoint(1, 1));
            menu = view->content()->findChild<SpecMenu *>(QStringLiteral("specContextMenu"));
        }
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 2);
        // Gives the popup its full size even if it hasn't been shown, so that the grab and the
        // entries' rectangles cover all of it.
        menu->adjustSize();
        const QImage drawn = menu->grab().toImage();
        const qreal ratio = drawn.devicePixelRatio();
        for (int index = 0; index < 2; ++index) {
            QAction *entry = menu->actions().at(index);
            const bool destructive = index == 1;
            EXPECT_FALSE(entry->font().bold());
            QStyleOptionMenuItem option;
            menu->initStyleOption(&option, entry);
            // Styles differ in which of the two palette roles they use for menu text, so both have
            // to be red, and only for the destructive entry.
            EXPECT_EQ(option.palette.color(QPalette::Text) == red, destructive);
            EXPECT_EQ(option.palette.color(QPalette::ButtonText) == red, destructive);
            // Its text and symbol are drawn in red; the other entry has no red at all.
            const QRect row = menu->actionGeometry(entry);
            int reddish = 0;
            // Entry rectangles are logical and the image is in device pixels. bottom() is the last
            // row inside, so 1 is added before scaling: at ratio 2 a bottom of 19 ends the loop
            // before 40.
            for (int y = int(row.top() * ratio); y < int((row.bottom() + 1) * ratio); ++y) {
                for (int x = int(row.left() * ratio); x < int((row.right() + 1) * ratio); ++x)
                    reddish += nearRed(drawn.pixelColor(x, y));
            }
            EXPECT_EQ(reddish > 0, destructive);
        }
        menu->close();
    }
}

TEST_F(SpecRendererTest, EditModePlaceholderAndSelection)
{
    render(R"({"type": "VStack"})", true);
    ASSERT_TRUE(view->placeholder());
    // The placeholder repeats the type with the capitals used in the JSON.
    EXPECT_EQ(view->placeholder()->text(), QStringLiteral("empty VStack"));
    // An empty container would otherwise shrink to nothing and leave no area to click on.
    EXPECT_GE(view->minimumWidth(), 80);
    EXPECT_GE(view->minimumHeight(), 44);
    // These kinds stay without a placeholder even when they are empty and in edit mode.
    for (const char *kind : {"section", "container", "view", "scrollview"}) {
        // The joined string is a temporary that lives until the whole call is over, so its c_str()
        // is valid throughout render().
        render((std::string(R"({"type": ")") + kind + R"("})").c_str(), true);
        EXPECT_FALSE(view->placeholder()) << kind;
    }
    render(R"({"type": "card"})", false);
    EXPECT_FALSE(view->placeholder());

    render(R"({"type": "vstack", "children": [{"type": "text", "text": "one"}, {"type": "button"}]})", true);
    // A search doesn't include the view itself, so these are just the renderers of the two
    // children, in the order of the JSON.
    const QList<SpecRenderer *> children = view->findChildren<SpecRenderer *>();
    ASSERT_EQ(children.size(), 2);
    // The click lands on the child that holds the button. It has to select that element instead of
    // pressing the button.
    QTest::mouseClick(children[1], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(store.selectedID(), children[1]->node().id());
    // Counts the outlines that are visible, since an outline widget may exist while it is hidden.
    const auto outlines = [&] {
        int shown = 0;
        for (SpecSelectionOutline *outline : view->findChildren<SpecSelectionOutline *>())
            shown += outline->isVisible() ? 1 : 0;
        return shown;
    };
    EXPECT_TRUE(children[1]->isSelected());
    EXPECT_EQ(outlines(), 1);
    store.setEditing(false);
    EXPECT_EQ(outlines(), 0);
    const auto selection = store.selectedID();
    // Looked up again after the mode change instead of being taken from the list found before it.
    auto *text = view->findChildren<SpecRenderer *>()[0];
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(2, 2));
    // Outside edit mode a click leaves the selection as it was.
    EXPECT_EQ(store.selectedID(), selection);
}

} // namespace
