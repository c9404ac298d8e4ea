/*
 * Shows a real InspectorView for one element and works it as a user would, with clicks and typed
 * keys, then checks the node's props, the visible widgets and the undo history. The fixture's
 * open() builds document and view together, and named() finds widgets that are currently shown.
 * Edits reach the props at once, but the view changes its form later, so checks of the form after
 * an edit wait on the event loop. The view must be dropped before its node is deleted or the
 * document is replaced, which open() and the undo tests take care of.
 */
#include "design-screen/DesignPhotoImport.h"
#include "design-screen/IconPickerSheet.h"
#include "design-screen/IconTile.h"
#include "design-screen/InspectorView.h"
#include "design-screen/ItemsEditor.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "images/ImageFileCache.h"
#include "project/ProjectStore.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "theme/ThemeStore.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

using vantle::test::TempProject;

namespace {

// The inspector of the first child of a one-screen document.
class InspectorSectionsTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;
    vantle::test::TestTheme themeStore;

    // The project is declared further down than the store that reads its root, so the root is set
    // here, once all members have been constructed.
    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }

    // Replaces document and view. The old view goes first because it refers to a node that apply()
    // takes out, and the history is reset so that a later undo takes back the test's own edit, not
    // this setup. The returned node belongs to the store and is not to be used after the next
    // open().
    SpecNode &open(const QJsonObject &element)
    {
        view.reset();
        const QJsonObject spec{{"title", "Screen"},
                               {"root", QJsonObject{{"type", "vstack"}, {"children", QJsonArray{element}}}}};
        store.apply(QString::fromUtf8(QJsonDocument(spec).toJson()));
        store.setEditing(true);
        store.resetHistory();
        SpecNode &node = *store.root()->children().first();
        view = std::make_unique<InspectorView>(node, store, themeStore, images);
        view->resize(420, 1400);
        view->show();
        // Fields keep what the user types only while they have the focus.
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return node;
    }

    // Accepts an object name or an accessible name, so "iconField" and "Corner radius" both work.
    // Hidden widgets are skipped, which makes a null result mean "not shown". Look a widget up
    // again after the form has changed, as an earlier pointer may no longer be the one on display.
    template<typename T = QWidget>
    T *named(const QString &name) const
    {
        for (T *widget : view->findChildren<T *>())
            if ((widget->objectName() == name || widget->accessibleName() == name) && widget->isVisibleTo(view.get()))
                return widget;
        return nullptr;
    }

    // Collects labels and button captions only; what stands in a line edit or combo box is not
    // part of the result.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (QLabel *label : view->findChildren<QLabel *>())
            if (label->isVisibleTo(view.get()) && !label->text().isEmpty())
                texts.append(label->text());
        for (QAbstractButton *button : view->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(view.get()) && !button->text().isEmpty())
                texts.append(button->text());
        return texts;
    }

    // Saves a small picture inside the project and returns the same relative path, so a call can
    // stand directly where an assetPath value is wanted.
    QString writePicture(const QString &relative) const
    {
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        project.mkdir(QFileInfo(relative).path());
        EXPECT_TRUE(picture.save(project.filePath(relative)));
        return relative;
    }

    TempProject project;
    UISpecStore store;
    ImageFileCache images;
    // Declared last and so destroyed first, while the store, image cache and theme it was given
    // still exist.
    std::unique_ptr<InspectorView> view;
};

} // namespace

TEST_F(InspectorSectionsTest, ImageSectionFormFollowsTheAssetPath)
{
    struct Case
    {
        const char *name;
        // A QJsonValue lets a row hold text, a number or Undefined, the last meaning that the key
        // is left out.
        QJsonValue assetPath;
        bool photoForm;
        bool showsPicture;
    };
    // The mere presence of assetPath selects the photo form, whatever its type or target. The row
    // with 42 shows this: it gets the corner radius slider, yet is still offered "Choose Photo"
    // and no remove button, since those depend on the value being text.
    const Case cases[] = {
        {"no key", QJsonValue::Undefined, false, false},
        {"a picture in the project", writePicture("design/assets/pic.png"), true, true},
        {"a missing file", "design/assets/gone.jpg", true, false},
        {"a number", 42, true, false},
        {"a path out of the project", "../outside.png", true, false},
    };
    for (const Case &c : cases) {
        QJsonObject element{{"type", "Image"}, {"systemName", "star.fill"}};
        if (!c.assetPath.isUndefined())
            element.insert("assetPath", c.assetPath);
        open(element);
        const bool text = c.assetPath.isString();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(named("iconField") != nullptr, !c.photoForm);
        EXPECT_EQ(named("Color") != nullptr, !c.photoForm);
        EXPECT_EQ(named<QSlider>("Corner radius") != nullptr, c.photoForm);
        ASSERT_NE(named<QSlider>("Size"), nullptr);
        // No size is stored in these elements, so this is the default, the same in both forms.
        EXPECT_EQ(named<QSlider>("Size")->value(), 22);
        EXPECT_EQ(named<QAbstractButton>("choosePhoto")->text(), text ? "Replace" : "Choose Photo");
        EXPECT_EQ(named("removePhoto") != nullptr, text);
        EXPECT_EQ(shownTexts().contains("Or pick a symbol below."), !text);
        // The thumbnail exists in both forms, but it shows a picture only for a path that stays in
        // the project and leads to a readable image.
        EXPECT_EQ(named("photoThumbnail")->property("showsPhoto").toBool(), c.showsPicture);
        EXPECT_FALSE(store.dirty()) << "showing writes nothing";
    }
}

TEST_F(InspectorSectionsTest, RemoveDropsOnlyTheKeyAndKeepsTheFile)
{
    const QString path = writePicture("design/assets/keep.png");
    SpecNode &node = open(QJsonObject{{"type", "image"}, {"assetPath", path}, {"systemName", "heart.fill"}});
    named<QAbstractButton>("removePhoto")->click();
    EXPECT_FALSE(node.props().contains("assetPath"));
    EXPECT_EQ(node.props().value("systemName"), QJsonValue("heart.fill"));
    EXPECT_TRUE(project.exists(path));
    // Dropping the key turns the photo form back into the icon form, which then shows the symbol
    // that was stored all along.
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("iconField") != nullptr; }, 30000));
    EXPECT_EQ(named<QLineEdit>("iconName")->text(), "heart.fill");
}

TEST_F(InspectorSectionsTest, IconFieldWritesOnEveryKeyAndBrowsePicks)
{
    SpecNode &node = open(QJsonObject{{"type", "icon"}, {"icon", "bell"}});
    auto *field = named<QLineEdit>("iconName");
    EXPECT_EQ(field->text(), "") << "only systemName is read";
    // An empty name previews as "questionmark"; the "bell" under "icon" is not used as a
    // substitute.
    EXPECT_EQ(named("iconPreview")->property("symbol"), "questionmark");
    field->setFocus();
    QTest::keyClicks(field, "lock");
    EXPECT_EQ(node.props().value("systemName"), QJsonValue("lock"));
    EXPECT_EQ(named("iconPreview")->property("symbol"), "lock");
    field->clear();
    QTest::keyClick(field, Qt::Key_Backspace); // emptied by the user
    field->setText({});
    // QLineEdit emits textEdited only for changes made by the user, not for clear() or setText(),
    // so the signal is sent by hand here.
    Q_EMIT field->textEdited({});
    EXPECT_EQ(node.props().value("systemName"), QJsonValue(""));
    EXPECT_EQ(named("iconPreview")->property("symbol"), "questionmark");

    named<QAbstractButton>("iconBrowse")->click();
    IconPickerSheet *sheet = nullptr;
    // The lambda both searches and keeps the pointer, because the sheet is found as a child of the
    // window only once it has been opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = view->window()->findChild<IconPickerSheet *>()) != nullptr; }, 30000));
    sheet->setQuery("star.fill");
    ASSERT_EQ(sheet->tiles().size(), 1);
    QTest::mouseClick(sheet->tiles().first(), Qt::LeftButton);
    EXPECT_EQ(node.props().value("systemName"), QJsonValue("star.fill"));
    EXPECT_TRUE(store.dirty());
}

TEST_F(InspectorSectionsTest, PhotoImportLandsOnItsNodeAndUndoes)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(QColor(200, 80, 20));
    const QString picked = project.filePath("picked.png");
    ASSERT_TRUE(photo.save(picked));
    SpecNode &node = open(QJsonObject{{"type", "image"}, {"systemName", "photo"}});
    store.setSelectedID(std::nullopt); // another selection meanwhile does not matter

    // The import is given its own node pointer and does not go by the store's selection.
    auto import = DesignPhotoImport::run(picked, &node, &store);
    std::optional<QString> stored;
    ASSERT_TRUE(QTest::qWaitFor([&] { return node.props().contains("assetPath"); }, 30000));
    stored = node.props().value("assetPath").toString();
    EXPECT_TRUE(stored->startsWith("design/assets/") && stored->endsWith(".jpg"));
    // The longer side is brought down to 1200 and the ratio is kept: 3000 * 1200 / 4000 = 900.
    EXPECT_EQ(QImage(project.filePath(*stored)).size(), QSize(1200, 900));
    // The button is tested for null first, since it may be missing for a moment while the form
    // changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return named<QAbstractButton>("choosePhoto") && named<QAbstractButton>("choosePhoto")->text() == "Replace"; }, 30000));
    EXPECT_TRUE(named("photoThumbnail")->property("showsPhoto").toBool());

    ASSERT_TRUE(store.canUndo());
    // Undo replaces the document's nodes, so the view on the old node is dropped first and the
    // result is read through the store's root, not through node.
    view.reset();
    store.undo();
    EXPECT_FALSE(store.root()->children().first()->props().contains("assetPath"));
}

TEST_F(InspectorSectionsTest, AnImportWhoseNodeLeftTheDocumentLeavesNoFile)
{
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && photo.save(&buffer, "PNG"));
    // The photo comes through a pipe: the worker reads nothing until the node is gone.
    const QString picked = project.filePath("picked.png");
    // Opening a named pipe for reading blocks until a writer opens it. That fixes the order of
    // events: the node is deleted before the worker can get any picture data.
    ASSERT_EQ(::mkfifo(QFile::encodeName(picked).constData(), 0600), 0);
    SpecNode &node = open(QJsonObject{{"type", "image"}});
    view.reset();
    // The outer optional tells whether the import has finished, the inner one holds the stored
    // path. Finished without a file is therefore an outer value with an empty inner one.
    std::optional<std::optional<QString>> outcome;
    auto import = DesignPhotoImport::run(picked, &node, &store).then([&](std::optional<QString> stored) {
        outcome = stored;
    });
    store.deleteNode(node.id());
    // Taken after deleteNode(), which is itself an edit; what is checked below is that the import
    // adds nothing to it.
    const bool dirtyBefore = store.dirty();
    const bool couldUndo = store.canUndo();
    QFile pipe(picked);
    ASSERT_TRUE(pipe.open(QIODevice::WriteOnly)); // meets the worker's open
    EXPECT_EQ(pipe.write(png), png.size());
    // Closing flushes what QFile has buffered and gives the reader its end of file, so the worker
    // can finish reading.
    pipe.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 30000));
    EXPECT_FALSE(*outcome);
    // entryList() is also empty for a folder that does not exist, so it does not matter whether
    // the import created it.
    EXPECT_TRUE(QDir(project.filePath("design/assets")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(store.dirty(), dirtyBefore);
    EXPECT_EQ(store.canUndo(), couldUndo);
}

TEST_F(InspectorSectionsTest, KeyboardHidesWhileSecureAndKeepsItsValue)
{
    SpecNode &node = open(QJsonObject{{"type", "TextField"}, {"keyboard", "email"}});
    ASSERT_NE(named<QComboBox>("Keyboard"), nullptr);
    EXPECT_EQ(named<QComboBox>("Keyboard")->currentText(), "email");
    named<QCheckBox>("Secure (password)")->click();
    EXPECT_EQ(node.props().value("secure"), QJsonValue(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return named<QComboBox>("Keyboard") == nullptr; }, 30000));
    // Hiding the field must not clean up its prop, or the choice would be lost when the box is
    // unticked again.
    EXPECT_EQ(node.props().value("keyboard"), QJsonValue("email"));
    named<QCheckBox>("Secure (password)")->click();
    // Unticking stores false instead of removing the key.
    EXPECT_EQ(node.props().value("secure"), QJsonValue(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return named<QComboBox>("Keyboard") != nullptr; }, 30000));
    EXPECT_EQ(named<QComboBox>("Keyboard")->currentText(), "email");
}

TEST_F(InspectorSectionsTest, SectionsByKindWithTheirSliders)
{
    struct Slider
    {
        const char *caption;
        int value, lower, upper;
    };
    struct Case
    {
        const char *type;
        const char *section;
        QList<Slider> sliders;
    };
    // The elements carry nothing but a type, so the slider values are defaults. Several type names
    // lead to the same section, as "list" and "h" do, and "container" has none. Only the listed
    // sliders are checked; a row does not claim that there are no others.
    const QList<Case> cases = {
        {"card", "cardSection", {{"Padding", 16, 0, 64}, {"Corner radius", 12, 0, 48}, {"Spacing", 10, 0, 48}}},
        {"Box", "cardSection", {{"Padding", 16, 0, 64}}},
        {"list", "stackSection", {{"Spacing", 10, 0, 48}}},
        {"h", "stackSection", {{"Spacing", 10, 0, 48}}},
        {"link", "labelAndFieldSection", {}},
        {"switch", "labelAndFieldSection", {}},
        {"container", "", {}},
    };
    for (const Case &c : cases) {
        open(QJsonObject{{"type", c.type}});
        SCOPED_TRACE(c.type);
        // All four sections are tried for each type, so a second section showing by mistake fails
        // as well. "textFieldSection" belongs to no row and must stay hidden throughout.
        for (const char *section : {"cardSection", "stackSection", "labelAndFieldSection", "textFieldSection"})
            EXPECT_EQ(named(section) != nullptr, QLatin1String(section) == QLatin1String(c.section)) << section;
        for (const Slider &s : c.sliders) {
            auto *slider = named<QSlider>(s.caption);
            ASSERT_NE(slider, nullptr) << s.caption;
            EXPECT_EQ(slider->value(), s.value);
            EXPECT_EQ(slider->minimum(), s.lower);
            EXPECT_EQ(slider->maximum(), s.upper);
        }
    }
    // The caption and the prop differ here: the field called "State key" writes to "key".
    SpecNode &toggle = open(QJsonObject{{"type", "toggle"}});
    QTest::keyClicks(named<QLineEdit>("State key"), "on");
    EXPECT_EQ(toggle.props().value("key"), QJsonValue("on"));
    SpecNode &link = open(QJsonObject{{"type", "link"}});
    QTest::keyClicks(named<QLineEdit>("URL"), "https://x");
    EXPECT_EQ(link.props().value("url"), QJsonValue("https://x"));
}

TEST_F(InspectorSectionsTest, MenuFormsAndItemRows)
{
    // The action is in its shorthand text form and has to survive edits to the label next to it.
    const QJsonObject share{{"label", "Share"}, {"icon", "square.and.arrow.up"}, {"action", "alert:Shared"}};
    SpecNode &node = open(QJsonObject{{"type", "menu"}, {"label", "Options"}, {"items", QJsonArray{share}}});
    EXPECT_NE(named<QLineEdit>("Label"), nullptr);
    EXPECT_FALSE(shownTexts().join('\n').contains("Floating:"));

    QWidget *editor = named("itemsEditor");
    ASSERT_NE(editor, nullptr);
    named<QAbstractButton>("addItem")->click();
    // Rows are counted through the editor, and the new one is fetched only after the wait, when it
    // exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->findChildren<QLineEdit *>("itemLabel").size() == 2; }, 30000));
    QLineEdit *second = editor->findChildren<QLineEdit *>("itemLabel").at(1);
    EXPECT_EQ(second->text(), "New Item");
    second->setFocus();
    // Selecting the text first makes the typed word replace "New Item" instead of being added to
    // it.
    second->selectAll();
    QTest::keyClicks(second, "Copy");
    editor->findChildren<QLineEdit *>("itemLabel").at(0)->setFocus();
    QTest::keyClicks(editor->findChildren<QLineEdit *>("itemLabel").at(0), "!");
    // Read after both rows were edited, so a write from a stale copy of the list would be caught
    // by the loss of "Copy" or "Share!".
    const QJsonArray items = node.props().value("items").toArray();
    EXPECT_EQ(items.at(0).toObject().value("label"), QJsonValue("Share!"));
    EXPECT_EQ(items.at(0).toObject().value("action"), QJsonValue("alert:Shared")) << "other fields kept";
    // A new item starts with the icon "circle", and only its label was changed here.
    EXPECT_EQ(items.at(1).toObject(), (QJsonObject{{"label", "Copy"}, {"icon", "circle"}}));

    editor->findChildren<QAbstractButton *>("itemRemove").at(0)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->findChildren<QLineEdit *>("itemLabel").size() == 1; }, 30000));
    // Taking out the first row must leave the second one's data intact, not just the right number
    // of rows.
    EXPECT_EQ(node.props().value("items"), QJsonValue(QJsonArray{QJsonObject{{"label", "Copy"}, {"icon", "circle"}}}));

    // Floating only for exactly "floating"; the label stays stored.
    node.setProps(QJsonObject{{"type", "menu"}, {"style", "floating"}, {"label", "Options"}, {"items", "bad"}});
    // The props were set on the node directly, not through a field, and the view has to follow by
    // itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return named<QLineEdit>("Label") == nullptr; }, 30000));
    EXPECT_TRUE(shownTexts().join('\n').contains("Floating:"));
    // A list of texts reads as no items.
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("itemsEditor")->findChildren<QLineEdit *>("itemLabel").isEmpty(); }, 30000));
    // These props hold no label at all, so it is the style alone that brings the label field back.
    node.setProps(QJsonObject{{"type", "menu"}, {"style", "Floating"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return named<QLineEdit>("Label") != nullptr; }, 30000));
}

TEST_F(InspectorSectionsTest, LayoutSizeAndPositionFields)
{
    SpecNode &node = open(QJsonObject{{"type", "text"}, {"width", 120.7}});
    auto *width = named<QLineEdit>("widthField");
    ASSERT_NE(width, nullptr);
    // The stored 120.7 is displayed without its fraction, while the absent height below shows as a
    // placeholder and not as a number.
    EXPECT_EQ(width->text(), "120");
    EXPECT_EQ(named<QLineEdit>("heightField")->placeholderText(), "auto");
    EXPECT_EQ(named<QLineEdit>("xField")->text(), QLocale().toString(0));
    EXPECT_EQ(named("resetPosition"), nullptr);

    width->setFocus();
    width->clear();
    QList<QJsonValue> seen;
    for (const QChar key : QStringLiteral("12.5")) {
        QTest::keyClicks(width, QString(key));
        seen.append(node.props().value("width"));
    }
    // Trace of the four keys: "1" stores 1 and "12" stores 12, then "12." and "12.5" are not whole
    // numbers, so the key is removed instead of keeping the last good value.
    EXPECT_EQ(seen, (QList<QJsonValue>{1, 12, QJsonValue::Undefined, QJsonValue::Undefined}));

    auto *x = named<QLineEdit>("xField");
    // The numbers are typed as the current locale writes them, because minus sign and decimal
    // separator can differ. A fraction is accepted here and cut, so 10.9 stores 10.
    for (const auto &[typed, stored] : {std::pair{QLocale().toString(-30), -30}, {QLocale().toString(10.9), 10}}) {
        x->setFocus();
        x->selectAll();
        QTest::keyClicks(x, typed);
        QTest::keyClick(x, Qt::Key_Return);
        EXPECT_EQ(node.props().value("x"), QJsonValue(stored)) << typed.toStdString();
    }
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, "abc");
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_EQ(node.props().value("x"), QJsonValue(10)) << "text that is no number writes nothing";

    node.setProps(QJsonObject{{"type", "text"}, {"y", 5}, {"x", 1}});
    // Makes the props just set the point that undo returns to.
    store.resetHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("resetPosition") != nullptr; }, 30000));
    named<QAbstractButton>("resetPosition")->click();
    EXPECT_FALSE(node.props().contains("x") || node.props().contains("y"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("resetPosition") == nullptr; }, 30000));
    view.reset();
    store.undo();
    // A single undo must bring back both coordinates, so the reset has to remove them as one step.
    const QJsonObject restored = store.root()->children().first()->props();
    EXPECT_EQ(restored.value("x"), QJsonValue(1));
    EXPECT_EQ(restored.value("y"), QJsonValue(5));
}
