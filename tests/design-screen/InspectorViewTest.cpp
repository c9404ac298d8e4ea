/*
 * Drives the design inspector through its widgets and checks what each click or keystroke does to
 * the spec document. The fixture loads JSON into a store, walks to a node by child indexes and
 * builds an inspector on it. Helpers then find fields, pickers and buttons by accessible name,
 * object name or text. Edits travel from a widget into the node's props, and the tests read them
 * back from the node or the store, along with the dirty flag, selection and undo stack. A document
 * has to be opened before a node can be inspected, and opening another one drops the current view.
 * The last tests build a single slider row straight from the bindings, without an inspector.
 */
#include "core/TabularDigits.h"
#include "design-screen/ActionSection.h"
#include "design-screen/AddElementMenu.h"
#include "design-screen/ButtonSection.h"
#include "design-screen/ColorWell.h"
#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorRows.h"
#include "design-screen/InspectorView.h"
#include "design/EditBurstTimer.h"
#include "design/SpecElement.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "images/ImageFileCache.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/UnevenDigitsFont.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// QJsonDocument holds an object or an array at its top level, so a scalar is wrapped in an array
// and the brackets are cut off again: "a" is written as ["a"], mid(1) drops the first bracket and
// chopped(1) the last. QJsonObject keeps its keys sorted, so expected strings must list keys
// alphabetically, whatever order they were written in.
QString compact(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The inspector of one node of an open document.
class InspectorViewTest : public ::testing::Test
{
protected:
    vantle::test::TestTheme themeStore;

    // Leaves the fixture without a view; a test must call inspect() again before it uses any of
    // the widget helpers.
    void open(const char *json)
    {
        // The old view goes first because it was built on a node of the document that apply() is
        // about to replace.
        view.reset();
        store.apply(QString::fromUtf8(json));
        store.setEditing(true);
    }

    // The node at a path of child indexes from the root.
    SpecNode &at(std::initializer_list<int> path)
    {
        // An empty path yields the root itself. Each index must exist, and a document must be
        // loaded, since nothing is checked on the way down.
        SpecNode *node = store.root();
        for (int index : path)
            node = node->children().at(index);
        return *node;
    }

    // The view is shown because segment() looks for buttons that are really visible, and the tests
    // send mouse and key events to its widgets. The new view is constructed before the assignment
    // destroys the previous one, so for a moment both exist.
    InspectorView &inspect(SpecNode &node)
    {
        view = std::make_unique<InspectorView>(node, store, themeStore, images);
        view->resize(420, 900);
        view->show();
        return *view;
    }

    // Finds a widget by its accessible name, which the rows set to their caption. Widgets hidden
    // within the view are passed over, so a null result can mean either that the row does not
    // exist or that it is not showing at present.
    template <typename T>
    T *named(const QString &accessibleName)
    {
        for (T *widget : view->findChildren<T *>()) {
            if (widget->accessibleName() == accessibleName && widget->isVisibleTo(view.get()))
                return widget;
        }
        return nullptr;
    }

    QLineEdit *field(const QString &caption) { return named<QLineEdit>(caption); }

    // The checked segment's text under a picker, or "" when none is.
    static QString checkedSegmentIn(QWidget *picker)
    {
        // A marker text keeps a missing picker apart from a picker with nothing checked, which
        // gives an empty string that several tests expect.
        if (!picker)
            return QStringLiteral("<no picker>");
        for (QToolButton *button : picker->findChildren<QToolButton *>()) {
            if (button->isChecked())
                return button->text();
        }
        return {};
    }

    QString checkedSegment(const QString &caption) { return checkedSegmentIn(named<QWidget>(caption)); }
    QString checkedKind() { return checkedSegmentIn(view->findChild<QWidget *>("actionKind")); }

    // Returns null while the screen menu is hidden, which is how tests tell the menu from the
    // typed file field.
    QToolButton *screenMenu()
    {
        for (auto *button : view->findChildren<QToolButton *>("screenMenu")) {
            if (button->isVisibleTo(view.get()))
                return button;
        }
        return nullptr;
    }

    // The object name keeps other tool buttons with the same text out of the match. The test is
    // isVisible(), not isVisibleTo(), so the view must already be shown.
    QToolButton *segment(QWidget *within, const QString &text)
    {
        for (QToolButton *button : within->findChildren<QToolButton *>()) {
            if (button->objectName() == u"inspectorSegment" && button->text() == text && button->isVisible())
                return button;
        }
        return nullptr;
    }

    // The captions of the kind section, top to bottom.
    QStringList captions(const char *sectionName)
    {
        QStringList shown;
        // The section must exist, as it is used without a check. findChildren() follows the object
        // tree and not the layout geometry, so the order of the result is the order in which the
        // labels sit in that tree.
        auto *section = view->findChild<QWidget *>(QString::fromLatin1(sectionName));
        for (QLabel *label : section->findChildren<QLabel *>()) {
            if (!label->text().isEmpty() && label->isVisibleTo(section))
                shown.append(label->text());
        }
        return shown;
    }

    // A button without an opacity effect is drawn at full strength, so it counts as 1.0.
    double opacity(const char *buttonName)
    {
        auto *button = view->findChild<QToolButton *>(QString::fromLatin1(buttonName));
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(button->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }

    bool enabled(const char *buttonName)
    {
        return view->findChild<QToolButton *>(QString::fromLatin1(buttonName))->isEnabled();
    }

    UISpecStore store;
    ImageFileCache images;
    // Declared last so that it is destroyed first, while the images, the store and the theme it
    // was constructed with still exist.
    std::unique_ptr<InspectorView> view;
};

// Puts one child of each type under a vstack and inspects it. The header is the type in upper
// case, even for types without properties. Near matches are deliberate: "scroll" is a container
// that offers the add button, while "scrollview" is not and shows the no-properties text.
TEST_F(InspectorViewTest, TheKindPicksHeaderAddInsideAndSection)
{
    // Section: the kind section's name, "none" for the no-properties text,
    // "" for a section of another kind.
    struct Row
    {
        const char *type;
        const char *header;
        bool addInside;
        const char *section;
    };
    const Row rows[] = {
        {"Label", "LABEL", false, "textSection"},  {"TEXT", "TEXT", false, "textSection"},
        {"Button", "BUTTON", false, "buttonSection"}, {"VStack", "VSTACK", true, ""},
        {"scroll", "SCROLL", true, ""},            {"scrollview", "SCROLLVIEW", false, "none"},
        {"divider", "DIVIDER", false, "none"},     {"Z", "Z", true, ""},
        {"box", "BOX", true, ""},                  {"section", "SECTION", false, "none"},
        {"chips", "CHIPS", false, "none"},         {"<b>x</b>", "<B>X</B>", false, "none"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.type);
        // The document is built from JSON objects so that any type string is escaped properly. The
        // temporary byte array lives until the end of the whole statement, so the pointer stays
        // valid throughout open().
        open(QJsonDocument(QJsonObject{{"type", "vstack"}, {"children", QJsonArray{QJsonObject{{"type", row.type}}}}})
                 .toJson()
                 .constData());
        inspect(at({0}));

        EXPECT_EQ(view->findChild<QLabel *>("inspectorKind")->text(), QString::fromLatin1(row.header));
        // Plain text format matters for the type "<b>x</b>": a label left to detect rich text
        // would render the tags instead of showing them.
        EXPECT_EQ(view->findChild<QLabel *>("inspectorKind")->textFormat(), Qt::PlainText);
        EXPECT_EQ(view->findChild<QToolButton *>("addInside") != nullptr, row.addInside);
        // Rows with an empty section are containers; just their header and add button are checked.
        if (!*row.section)
            continue;
        // "none" equals neither section name, so for such a row both sections are expected to be
        // absent.
        for (const char *section : {"textSection", "buttonSection"})
            EXPECT_EQ(view->findChild<QWidget *>(section) != nullptr, qstrcmp(row.section, section) == 0);
        // Gathered over all labels, because the no-properties text is looked up by its wording and
        // not by an object name.
        bool noProperties = false;
        for (QLabel *label : view->findChildren<QLabel *>())
            noProperties |= label->text() == QLatin1String(InspectorView::NoPropertiesText);
        EXPECT_EQ(noProperties, qstrcmp(row.section, "none") == 0);
    }
}

// A node can move up unless it is first and down unless it is last. The root has no siblings, so
// both arrows are off. A disabled arrow is also dimmed to 0.35, which is checked separately from
// its enabled state.
TEST_F(InspectorViewTest, ArrowsFollowTheNodesPlaceAmongItsSiblings)
{
    open(R"({"type": "vstack", "children": [{"type": "text", "text": "a"}, {"type": "text", "text": "b"},
                                             {"type": "text", "text": "c"}]})");
    struct Row
    {
        const char *name;
        SpecNode *node;
        bool up;
        bool down;
    };
    // Inspecting does not change the document, so these node pointers hold for the whole loop.
    const Row rows[] = {{"first", &at({0}), false, true},
                        {"middle", &at({1}), true, true},
                        {"last", &at({2}), true, false},
                        {"root", store.root(), false, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        inspect(*row.node);
        EXPECT_EQ(enabled("moveUp"), row.up);
        EXPECT_EQ(enabled("moveDown"), row.down);
        EXPECT_DOUBLE_EQ(opacity("moveUp"), row.up ? 1.0 : 0.35);
        EXPECT_DOUBLE_EQ(opacity("moveDown"), row.down ? 1.0 : 0.35);
    }

    SpecNode &first = at({0});
    inspect(first);
    QTest::mouseClick(view->findChild<QToolButton *>("moveDown"), Qt::LeftButton);
    // Comparing addresses shows that the very same node object moved from index 0 to 1, so the
    // reference and the open view remain usable. In the middle of three, its up arrow must now be
    // enabled.
    EXPECT_EQ(&at({1}), &first);
    EXPECT_TRUE(enabled("moveUp")) << "the arrows follow the move";
    EXPECT_TRUE(store.dirty());
}

// Runs the header buttons one after another on the same document, so each block starts from the
// tree and selection that the previous one left.
TEST_F(InspectorViewTest, DuplicateDeleteAndCloseGoThroughTheStore)
{
    open(R"({"type": "vstack", "children": [{"type": "text", "text": "a"}, {"type": "text", "text": "b"}]})");
    inspect(*store.root());
    // Duplicating the root has to be a no-op: there is no parent to hold the copy, and the
    // document must not become dirty.
    QTest::mouseClick(view->findChild<QToolButton *>("duplicate"), Qt::LeftButton);
    EXPECT_EQ(store.root()->children().size(), 2) << "the root has no copy";
    EXPECT_FALSE(store.dirty());

    SpecNode &a = at({0});
    inspect(a);
    QTest::mouseClick(view->findChild<QToolButton *>("duplicate"), Qt::LeftButton);
    ASSERT_EQ(store.root()->children().size(), 3);
    // The copy lands directly after its original, carries the same props under an id of its own,
    // and becomes the selection.
    EXPECT_EQ(at({1}).props().value("text"), QJsonValue("a"));
    EXPECT_NE(at({1}).id(), a.id());
    EXPECT_EQ(store.selectedID(), at({1}).id());

    // Index 2 is now "b", pushed back by the copy of "a". Once it is deleted, the selection falls
    // to the root, its parent.
    inspect(at({2}));
    QTest::mouseClick(view->findChild<QToolButton *>("delete"), Qt::LeftButton);
    EXPECT_EQ(store.root()->children().size(), 2);
    EXPECT_EQ(store.selectedID(), store.root()->id());

    inspect(at({0}));
    // inspect() builds a view without selecting the node, so a selection is set here to give the
    // close button something to clear.
    store.setSelectedID(at({0}).id());
    QTest::mouseClick(view->findChild<QToolButton *>("inspectorClose"), Qt::LeftButton);
    EXPECT_EQ(store.selectedID(), std::nullopt);
    EXPECT_TRUE(store.editing()) << "closing leaves editing on";

    // Comes last because deleting the root leaves no document: the root is null and nothing is
    // selected.
    inspect(*store.root());
    QTest::mouseClick(view->findChild<QToolButton *>("delete"), Qt::LeftButton);
    EXPECT_EQ(store.root(), nullptr);
    EXPECT_EQ(store.selectedID(), std::nullopt);
}

// The card starts empty and has a sibling after it, so an element appended in the wrong place
// would leave the card without the one child expected here.
TEST_F(InspectorViewTest, AddInsideAppendsToTheInspectedContainer)
{
    open(R"({"type": "vstack", "children": [{"type": "card"}, {"type": "text"}]})");
    SpecNode &card = at({0});
    inspect(card);
    auto *button = view->findChild<AddElementMenu *>("addInside");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Add inside");

    // Triggering the menu action directly avoids opening a popup. The first action is expected to
    // match the first palette element, which ties the menu's order to SpecElement::all().
    button->elementMenu()->actions().first()->trigger();

    ASSERT_EQ(card.children().size(), 1);
    EXPECT_EQ(card.children().first()->type(), SpecElement::all().first().make()->type());
    EXPECT_EQ(store.selectedID(), card.children().first()->id());
}

// The node stores nothing but its text, so the other values on show are the inspector's defaults.
// Building the rows must not write those defaults back: the props stay equal and the store stays
// clean. The clear button is hidden because there is no stored colour to remove.
TEST_F(InspectorViewTest, TextSectionShowsItsRowsWithDefaultsAndWritesNothingUntilEdited)
{
    open(R"({"type": "vstack", "children": [{"type": "text", "text": "Hello"}]})");
    SpecNode &text = at({0});
    const QJsonObject before = text.props();
    inspect(text);

    EXPECT_EQ(captions("textSection"), (QStringList{"Text", "Font", "Weight", "Align", "Color"}));
    EXPECT_EQ(field("Text")->text(), "Hello");
    EXPECT_EQ(named<QComboBox>("Font")->currentText(), "body");
    EXPECT_EQ(named<QComboBox>("Weight")->currentText(), "regular");
    EXPECT_EQ(checkedSegment("Align"), "leading");
    EXPECT_EQ(named<ColorWell>("Color")->color(), *Color::fromName("gray"));
    EXPECT_FALSE(view->findChild<QToolButton *>("colorClear")->isVisibleTo(view.get()));
    EXPECT_EQ(text.props(), before);
    EXPECT_FALSE(store.dirty());
}

// Matching is exact, so "caption2" selects no font entry and "Center" checks no segment, differing
// from a listed word by its capital letter alone. Showing such a node must leave the stored words
// as they are until the user picks another.
TEST_F(InspectorViewTest, FontWordsAreStoredAsListedAndUnknownWordsKept)
{
    open(R"({"type": "vstack", "children": [{"type": "text", "font": "caption2", "align": "Center"}]})");
    SpecNode &text = at({0});
    inspect(text);
    auto *font = named<QComboBox>("Font");
    EXPECT_EQ(font->currentIndex(), -1);
    EXPECT_EQ(checkedSegment("Align"), "") << "a word outside the list selects no segment";
    EXPECT_EQ(text.props().value("font"), QJsonValue("caption2"));

    const int largeTitle = font->findText("largeTitle");
    // Setting the index from code does not emit activated(), which Qt reserves for a choice by the
    // user, so the signal is emitted by hand to stand for the click.
    font->setCurrentIndex(largeTitle);
    emit font->activated(largeTitle);
    EXPECT_EQ(text.props().value("font"), QJsonValue("largeTitle"));

    QTest::mouseClick(segment(view.get(), "trailing"), Qt::LeftButton);
    EXPECT_EQ(text.props().value("align"), QJsonValue("trailing"));
    EXPECT_EQ(checkedSegment("Align"), "trailing");
}

// Follows one colour from its stored name through the dialog to a hex string and back to no entry
// at all.
TEST_F(InspectorViewTest, ColourRowPicksUpperCaseHexAndClearsOnlyText)
{
    open(R"({"type": "vstack", "children": [{"type": "text", "color": "red"}]})");
    SpecNode &text = at({0});
    inspect(text);
    auto *well = named<ColorWell>("Color");
    auto *clear = view->findChild<QToolButton *>("colorClear");
    EXPECT_EQ(well->color(), *Color::fromName("red"));
    EXPECT_TRUE(clear->isVisibleTo(view.get()));

    QTest::mouseClick(well, Qt::LeftButton);
    QColorDialog *dialog = well->dialog();
    ASSERT_NE(dialog, nullptr);
    // The stored form has six hex digits, which leaves no room for an alpha value.
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    // Changing the dialog's current colour writes at once, before the dialog is accepted. The
    // components 0x12, 0xab and 0xcd become "#12ABCD", with the letters in upper case.
    dialog->setCurrentColor(QColor(0x12, 0xab, 0xcd));
    EXPECT_EQ(text.props().value("color"), QJsonValue("#12ABCD"));
    dialog->reject();

    QTest::mouseClick(clear, Qt::LeftButton);
    // Clearing removes the key instead of storing the default, so the well returns to gray and the
    // clear button hides again.
    EXPECT_FALSE(text.props().contains("color"));
    EXPECT_FALSE(clear->isVisibleTo(view.get()));
    EXPECT_EQ(well->color(), *Color::fromName("gray"));
}

TEST_F(InspectorViewTest, ATypedFieldIsNeverRewrittenWhileItHasFocus)
{
    open(R"({"type": "vstack", "children": [{"type": "text", "text": "Hi"}]})");
    SpecNode &text = at({0});
    inspect(text);
    QLineEdit *edit = field("Text");
    // A widget gets keyboard focus only in an active window, and activation may arrive later,
    // hence the wait before typing.
    view->activateWindow();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    // With the cursor between "H" and "i", typing "e" gives "Hei" and leaves the cursor at 2. Had
    // the outside change rewritten the field, both the text and that position would differ.
    edit->setCursorPosition(1);

    QTest::keyClicks(edit, "e");
    EXPECT_EQ(text.props().value("text"), QJsonValue("Hei"));
    // A change from elsewhere (the canvas, the file) reaches only the fields
    // without focus.
    QJsonObject props = text.props();
    props.insert("text", "From the canvas");
    text.setProps(props);
    EXPECT_EQ(edit->text(), "Hei");
    EXPECT_EQ(edit->cursorPosition(), 2);

    // With the focus gone, the next outside change is shown in the field again.
    edit->clearFocus();
    props.insert("text", "Again");
    text.setProps(props);
    EXPECT_EQ(edit->text(), "Again");
}

// Keystrokes that arrive before the burst timer expires share one undo step. Expiring it by hand
// replaces real waiting: five letters in one burst give one step, and an expiry after each letter
// gives five.
TEST_F(InspectorViewTest, QuickKeystrokesUndoInOneStepSlowOnesInFive)
{
    open(R"({"type": "vstack", "children": [{"type": "text", "text": ""}]})");
    inspect(at({0}));
    QTest::keyClicks(field("Text"), "hello");
    EXPECT_EQ(at({0}).props().value("text"), QJsonValue("hello"));
    EXPECT_EQ(store.undoStack().size(), 1);
    // Ends the first burst so that it cannot run on into the next document.
    store.editBurstTimer().expireNow();

    open(R"({"type": "vstack", "children": [{"type": "text", "text": ""}]})");
    inspect(at({0}));
    // Looping over a QByteArray visits the five letters; looping over the literal itself would
    // also send its terminating zero.
    for (const char letter : QByteArray("world")) {
        QTest::keyClick(field("Text"), letter);
        store.editBurstTimer().expireNow();
    }
    // Exactly five steps also shows that the step from the first document is not carried over into
    // the reopened one.
    EXPECT_EQ(store.undoStack().size(), 5);
    store.undo();
    // One undo takes back just the last letter, from "world" to "worl". The node is looked up from
    // the root again because undo rebuilds the tree.
    EXPECT_EQ(store.root()->children().first()->props().value("text"), QJsonValue("worl"));
}

// The view outlives the undo, but its node no longer belongs to the document. Typing into the old
// field must neither reach the rebuilt node nor record a step.
TEST_F(InspectorViewTest, AWriteAfterAnUndoRemovedTheNodeChangesNothing)
{
    open(R"({"type": "vstack", "children": [{"type": "text", "text": "Hi"}]})");
    SpecNode &text = at({0});
    inspect(text);
    QLineEdit *edit = field("Text");
    QTest::keyClicks(edit, "!");
    store.editBurstTimer().expireNow();
    store.undo(); // the document is rebuilt; `text` has left it
    // The baseline is taken after the undo, so whatever differs later was caused by the second
    // keystroke.
    const int steps = int(store.undoStack().size() + store.redoStack().size());
    const bool wasDirty = store.dirty();

    QTest::keyClicks(edit, "?");

    EXPECT_EQ(store.root()->children().first()->props().value("text"), QJsonValue("Hi"));
    EXPECT_EQ(int(store.undoStack().size() + store.redoStack().size()), steps);
    EXPECT_FALSE(store.editBurstPending()) << "no edit was recorded";
    EXPECT_EQ(store.dirty(), wasDirty);
}

TEST_F(InspectorViewTest, ButtonSectionShowsItsRowsAndThePaletteAction)
{
    store.apply(R"({"type": "vstack"})");
    store.setEditing(true);
    // The result is dereferenced unchecked, so the palette must contain an element labelled
    // "Button".
    const SpecElement &buttonElement = *std::find_if(SpecElement::all().begin(), SpecElement::all().end(),
                                                     [](const SpecElement &e) { return e.label == u"Button"; });
    store.appendNode(buttonElement.make, store.root());
    SpecNode &button = at({0});
    // Taken after the append, so it includes the props that the palette element brings with it.
    const QJsonObject before = button.props();
    inspect(button);

    // "ACTION" is the heading above the action rows; it is a label too, so it turns up among the
    // captions.
    EXPECT_EQ(captions("buttonSection"),
              (QStringList{"Label", "Style", "Tint", QString::fromUtf8(ButtonSection::EnabledWhenCaption), "ACTION",
                           "Message"}));
    EXPECT_EQ(field("Label")->text(), "Button");
    EXPECT_EQ(checkedSegment("Style"), "filled");
    EXPECT_EQ(checkedKind(), "Alert");
    EXPECT_EQ(field("Message")->text(), "Tapped");
    EXPECT_EQ(button.props(), before) << "nothing is written before an edit";
}

// Each row gives a stored action and the segment and field it should show. An object without a
// type counts as an alert. An unknown type, or a known one in the wrong case such as "Navigate",
// checks no segment yet still shows an empty Message field. The "alert:" shorthand selects Alert,
// but its text is not copied into the field.
TEST_F(InspectorViewTest, ActionKindsFollowTheStoredObject)
{
    struct Row
    {
        const char *action;
        const char *segment;
        const char *field;
        const char *fieldText;
    };
    const Row rows[] = {
        {R"("alert:Hello")", "Alert", "Message", ""},
        {R"({"type": "goto", "screen": "a.json"})", "", "Message", ""},
        {R"({"type": "Navigate", "screen": "a.json"})", "", "Message", ""},
        {R"({"type": "open", "url": "https://example.com"})", "Open URL", "URL", "https://example.com"},
        {R"({"type": "navigate", "screen": "home.json"})", "Screen", ActionSection::ScreenFileCaption, "home.json"},
        {R"({"message": "Hi"})", "Alert", "Message", "Hi"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.action);
        // The action is spliced in as raw JSON, so a row may hold a quoted string or an object.
        open((QByteArray(R"({"type": "vstack", "children": [{"type": "button", "action": )") + row.action + "}]}")
                 .constData());
        inspect(at({0}));
        EXPECT_EQ(checkedKind(), QString::fromUtf8(row.segment));
        ASSERT_NE(field(QString::fromUtf8(row.field)), nullptr);
        EXPECT_EQ(field(QString::fromUtf8(row.field))->text(), QString::fromUtf8(row.fieldText));
        EXPECT_FALSE(store.dirty());
    }
}

// The first edit turns the shorthand string into an object. From then on the message and the
// screen live side by side in it, so switching kinds back and forth loses neither.
TEST_F(InspectorViewTest, ActionEditsReplaceTheShorthandAndKeepTheScreen)
{
    open(R"({"type": "vstack", "children": [{"type": "button", "action": "alert:Hello"}]})");
    SpecNode &button = at({0});
    inspect(button);
    QTest::keyClicks(field("Message"), "Yo");
    // "Hello" is gone because the field started out empty, and an alert edited this way stores no
    // type.
    EXPECT_EQ(compact(button.props().value("action")), R"({"message":"Yo"})");

    QTest::mouseClick(segment(view.get(), "Screen"), Qt::LeftButton);
    ASSERT_NE(field(QString::fromUtf8(ActionSection::ScreenFileCaption)), nullptr) << "no specs: the typed field";
    QTest::keyClicks(field(QString::fromUtf8(ActionSection::ScreenFileCaption)), "home.json");
    EXPECT_EQ(compact(button.props().value("action")), R"({"message":"Yo","screen":"home.json","type":"navigate"})");

    QTest::mouseClick(segment(view.get(), "Alert"), Qt::LeftButton);
    EXPECT_EQ(field("Message")->text(), "Yo");
    QTest::mouseClick(segment(view.get(), "Screen"), Qt::LeftButton);
    EXPECT_EQ(field(QString::fromUtf8(ActionSection::ScreenFileCaption))->text(), "home.json");
}

// Without known specs the screen is typed into a field; once the store has found some, a menu
// takes its place in the open view.
TEST_F(InspectorViewTest, TheScreenMenuListsTheProjectsSpecs)
{
    open(R"({"type": "vstack", "children": [{"type": "button", "action": {"type": "navigate"}}]})");
    SpecNode &button = at({0});
    inspect(button);
    ASSERT_NE(field(QString::fromUtf8(ActionSection::ScreenFileCaption)), nullptr);

    vantle::test::TempProject project;
    project.write("design/home.json", R"({"type": "vstack"})");
    project.write("design/a&b.json", R"({"type": "text"})");
    project.write("flow.mmd", "graph TD; A-->B");
    store.refreshAvailableSpecs(project.path());
    // The paths are relative to the project and sorted, and flow files are listed next to the JSON
    // specs.
    ASSERT_EQ(store.availableSpecs(), (QStringList{"design/a&b.json", "design/home.json", "flow.mmd"}));
    QToolButton *menuButton = screenMenu();
    ASSERT_NE(menuButton, nullptr);
    EXPECT_EQ(menuButton->findChild<QLabel *>("screenMenuText")->text(), QString::fromUtf8(ActionSection::ChooseScreenText));
    QStringList entries;
    for (QAction *entry : menuButton->menu()->actions())
        entries.append(entry->text());
    // Qt reads a single "&" in an action's text as a shortcut marker, so it is doubled for
    // display. The stored path and the button's own label keep the single one.
    EXPECT_EQ(entries, (QStringList{"design/a&&b.json", "design/home.json", "flow.mmd"}));

    menuButton->menu()->actions().at(0)->trigger();
    EXPECT_EQ(compact(button.props().value("action")), R"({"screen":"design/a&b.json","type":"navigate"})");
    ASSERT_NE(screenMenu(), nullptr);
    EXPECT_EQ(screenMenu()->findChild<QLabel *>("screenMenuText")->text(), "design/a&b.json");
}

} // namespace

namespace {

// For 500.7 the label shows the whole part, 500, not the rounded 501, while the slider stops at
// its maximum of 96. That clamping must not be written back: the stored number changes only once
// the slider is moved.
TEST(InspectorRowsTest, SliderShowsTheStoredWholeValueAndWritesOnlyWhenMoved)
{
    vantle::test::TestTheme themeStore;
    UISpecStore store;
    store.apply(R"({"type": "vstack", "children": [{"type": "image", "size": 500.7}]})");
    SpecNode &image = *store.root()->children().first();
    InspectorBindings bindings(image, store);
    InspectorRows rows(bindings, themeStore);
    // The test owns the row, and since it is declared last it is destroyed before the bindings and
    // the row builder.
    std::unique_ptr<QWidget> row(rows.sliderRow("Size", bindings.numberBinding("size", 22), 8, 96));
    auto *slider = row->findChild<QSlider *>();
    auto *value = row->findChild<QLabel *>("sliderValue");

    EXPECT_EQ(value->text(), "500");
    EXPECT_EQ(slider->value(), 96);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(image.props().value("size"), QJsonValue(500.7)) << "out of range stays until moved";
    EXPECT_FALSE(store.dirty());

    slider->setValue(40);
    EXPECT_EQ(image.props().value("size"), QJsonValue(40));
    EXPECT_EQ(value->text(), "40");
    EXPECT_TRUE(store.dirty());
}

TEST(InspectorRowsTest, SliderValueDigitsAreEvenInAFontWhoseAreNot)
{
    vantle::test::TestTheme themeStore;
    // Without the uneven test font the final check could pass merely because the ordinary font
    // already has digits of equal width.
    ASSERT_FALSE(vantle::test::unevenDigitsFamily().isEmpty());
    // Held for the rest of the test and created before the row, so that the label is built while
    // this font is in force.
    const vantle::test::UnevenDigitsAppFont uneven;
    UISpecStore store;
    store.apply(R"({"type": "image", "size": 40})");
    InspectorBindings bindings(*store.root(), store);
    InspectorRows rows(bindings, themeStore);
    std::unique_ptr<QWidget> row(rows.sliderRow("Size", bindings.numberBinding("size", 22), 8, 96));
    EXPECT_TRUE(TabularDigits::areEven(row->findChild<QLabel *>("sliderValue")->font()));
}

} // namespace
