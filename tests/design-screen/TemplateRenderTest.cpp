/*
 * Renders each built-in screen template on a phone-sized page and checks that nothing in it is
 * unknown to the renderer, that its symbols exist and that its fields and toggles follow the
 * theme. If a screenshot folder is set, the templates are also painted onto one sheet per theme.
 * The pages handed out by render() belong to the caller, while the node trees stay with the
 * fixture, because the renderers refer to them. State is shared by the templates drawn within one
 * test.
 */
#include "chrome/SymbolIcons.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/SpecToggle.h"
#include "design/ScreenTemplate.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "images/ImageFileCache.h"
#include "project/ProjectStore.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/ThemePalette.h"
#include "theme/Color.h"
#include "theme/Palette.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using vantle::test::AppPaletteScope;
using vantle::test::saveScreenshot;
using vantle::test::screenshotFolder;
using vantle::test::TempProject;

namespace {

// Every symbol name a node or its menu items ask the renderer for.
void collectSymbols(const QJsonObject &node, QStringList &names)
{
    // Values that aren't strings are passed over, and names may be added twice.
    for (const char *key : {"systemName", "icon"}) {
        const QJsonValue value = node.value(QLatin1String(key));
        if (value.isString())
            names.append(value.toString());
    }
    // Entries are searched in the same way as the node itself, to any depth; plain strings, such
    // as chip items, hold no symbols and are skipped.
    for (const char *key : {"items", "contextMenu", "children", "tabs"}) {
        for (const QJsonValue &entry : node.value(QLatin1String(key)).toArray()) {
            if (entry.isObject())
                collectSymbols(entry.toObject(), names);
        }
    }
    // Some nodes hold one object here instead of an array, so it needs its own step.
    if (node.value(QStringLiteral("child")).isObject())
        collectSymbols(node.value(QStringLiteral("child")).toObject(), names);
}

class TemplateRenderTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }

    // One template drawn on a phone-sized page.
    std::unique_ptr<QWidget> render(const ScreenTemplate &entry)
    {
        auto page = std::make_unique<QWidget>();
        page->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(page.get());
        layout->setContentsMargins(16, 16, 16, 16);
        // The trees are kept until the fixture ends, so they outlive the pages. Each sits behind
        // its own pointer, so a growing vector doesn't move a node that a renderer refers to.
        nodes.emplace_back(SpecNode::fromJSON(entry.root));
        // The layout makes the page the renderer's parent, so it is deleted together with the
        // page.
        layout->addWidget(new SpecRenderer(*nodes.back(), state, store, images));
        // Takes up the spare height, so the template sits at the top.
        layout->addStretch(1);
        page->resize(390, 844);
        page->show();
        return page;
    }

    TempProject project;
    UISpecStore store;
    ImageFileCache images;
    SpecState state;
    std::vector<std::unique_ptr<SpecNode>> nodes;
};

TEST_F(TemplateRenderTest, EveryTemplateRendersWithNoUnknownElementOrFallbackSymbol)
{
    for (const ScreenTemplate &entry : ScreenTemplate::all()) {
        SCOPED_TRACE(entry.id.toStdString());
        auto page = render(entry);
        EXPECT_FALSE(page->findChild<QLabel *>(QStringLiteral("specUnknown")));
        // Also catches the word inside labels that go by another object name.
        for (const QLabel *label : page->findChildren<QLabel *>())
            EXPECT_FALSE(label->text().contains(QStringLiteral("unknown"))) << label->text().toStdString();
        // The template's own icon isn't part of its tree, so it is added by hand. The names come
        // from the JSON, as a fallback drawing wouldn't show which name was missing.
        QStringList symbols{entry.icon};
        collectSymbols(entry.root, symbols);
        for (const QString &name : symbols)
            EXPECT_TRUE(SymbolIcons::has(name)) << name.toStdString();
    }
}

// In a light theme as in a dark one, what the user types and the toggles'
// labels are in the theme's text colour.
TEST_F(TemplateRenderTest, FieldsAndTogglesOfEveryTemplateTakeTheThemeTextColour)
{
    const AppPaletteScope colours(AppTheme::light);
    const QColor text = Color::fromHex(Palette::forTheme(AppTheme::light).plain);
    // Counted so that the test fails if the searches find nothing; otherwise the loops would pass
    // without having compared anything.
    int fields = 0;
    int toggles = 0;
    for (const ScreenTemplate &entry : ScreenTemplate::all()) {
        SCOPED_TRACE(entry.id.toStdString());
        auto page = render(entry);
        for (const QLineEdit *field : page->findChildren<QLineEdit *>(QStringLiteral("specTextField"))) {
            EXPECT_EQ(field->palette().color(QPalette::Text), text);
            ++fields;
        }
        for (const SpecToggle *toggle : page->findChildren<SpecToggle *>()) {
            EXPECT_EQ(toggle->labelColor(), text);
            ++toggles;
        }
    }
    EXPECT_GT(fields, 0);
    EXPECT_GT(toggles, 0);
}

// A contact sheet of all twelve, in a dark and in the light theme.
TEST_F(TemplateRenderTest, ContactSheetsInADarkAndALightPalette)
{
    // The sheets are for people to look at, so without a folder the test is skipped and doesn't
    // fail.
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "VANTLE_SCREENSHOT_DIR names where the sheets go";
    for (const auto &[name, theme] : {std::pair{"dark", AppTheme::matrix}, std::pair{"light", AppTheme::light}}) {
        const AppPaletteScope colours(theme);
        const QColor window = Color::fromHex(Palette::forTheme(theme).background);
        const auto &all = ScreenTemplate::all();
        // Six columns and two rows of 390 × 844 pages, which is room for twelve templates.
        QImage sheet(6 * 390, 2 * 844, QImage::Format_ARGB32);
        sheet.fill(window);
        QPainter painter(&sheet);
        for (int i = 0; i < all.size(); ++i) {
            auto page = render(all[i]);
            // Lets the layout settle before the page is grabbed.
            QCoreApplication::processEvents();
            // Fills row by row: index 7 goes to column 1 of row 1, at 390, 844.
            painter.drawPixmap((i % 6) * 390, (i / 6) * 844, page->grab());
        }
        // The painter has to let go of the image before it is saved.
        painter.end();
        EXPECT_TRUE(saveScreenshot(sheet, QStringLiteral("templates-%1").arg(QLatin1String(name))));
    }
}

} // namespace
