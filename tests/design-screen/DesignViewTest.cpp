/*
 * Runs a shown DesignView over a real store, a temporary project and test settings, clicks its
 * buttons and sends it keys, and checks which page, dialog, toolbar or inspector comes up. A click
 * goes through the view's model to the store, and the view then follows the store, so tests may
 * start at either end. Pages and dialogs are checked right after the call, but the toolbar and the
 * inspector's place show and hide later and are waited for. Further tests use the template picker
 * alone with a counting callback, and measure wrapped text on the canvas.
 */
#include "chrome/SheetChrome.h"
#include "core/LaterPass.h"
#include "design-screen/SpecButton.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/SpecToggle.h"
#include "design-screen/DesignAlerts.h"
#include "design-screen/DesignView.h"
#include "design-screen/TemplatePickerSheet.h"
#include "design/ScreenTemplate.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "images/ImageFileCache.h"
#include "project/ProjectStore.h"
#include "support/TempProject.h"
#include "theme/ThemeStore.h"
#include "support/TestProjectStore.h"
#include "support/TestSettings.h"
#include "support/TestTheme.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using vantle::test::TempProject;

namespace {

// The tests rely on parts of this fixture: the title "Every kind", a toggle, and a "Continue"
// button whose alert says "Welcome aboard".
QString sampleSpec()
{
    QFile file(QStringLiteral(VANTLE_TEST_FIXTURES "/design/every-kind.json"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Collects the labels at any depth, also hidden ones, and leaves out those without text, such as
// labels that hold only a picture. The empty state test compares the whole list, so the order
// counts.
QStringList labelTexts(const QWidget &widget)
{
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

class DesignViewTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;
    vantle::test::TestTheme themeStore;

    // The window must really be on screen, because isVisible() is false for any child of a window
    // that is not shown.
    void SetUp() override
    {
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        view.resize(700, 800);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Runs before the members are destroyed, while the store and the view are both still there.
    void TearDown() override
    {
        // Dialogs left open would outlive the view's store.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(top))
                top->close();
        }
    }

    TempProject project;
    UISpecStore store;
    ImageFileCache images;
    LaterPass later;
    vantle::test::TestSettings stored;
    // Declared last, since it is built from the members above: they exist before it and outlive
    // it.
    DesignView view{store, projectStore, themeStore, stored.settings, images, later};
};

TEST_F(DesignViewTest, EmptyStateSaysWhereScreensComeFrom)
{
    EXPECT_EQ(view.currentContent(), view.emptyState());
    EXPECT_EQ(labelTexts(*view.emptyState()),
              (QStringList{QStringLiteral("No native UI yet"),
                           QStringLiteral("Start from a template — login, list, settings, dashboard… — then edit "
                                          "within it.\nOr ask the agent, e.g. “agent design a login screen”.\n"
                                          "Screens are saved in the project's design/ folder and render here as "
                                          "real controls you can edit."),
                           QStringLiteral("Or run  ui new <name>  in the terminal."),
                           QStringLiteral("Have an HTML page? Run  ui design <file.html>  to import it here and "
                                          "edit visually.")}));
    EXPECT_EQ(view.screenMenuButton()->text(), QStringLiteral("Design"));
    EXPECT_TRUE(view.modeButton()->isVisible());
    EXPECT_EQ(view.modeButton()->text(), QStringLiteral("Flow"));
    EXPECT_FALSE(view.editButton()->isVisible());
    EXPECT_FALSE(view.dirtyDot()->isVisible());

    // Clicking the button raises the model's flag and opens the picker together, so both are
    // checked.
    view.emptyState()->findChild<QPushButton *>(QStringLiteral("designNewScreen"))->click();
    ASSERT_TRUE(view.alerts().picker());
    EXPECT_TRUE(view.alerts().picker()->isVisible());
    EXPECT_TRUE(view.model().showNewScreen());
}

TEST_F(DesignViewTest, MenuHoldsTheScreensThenNewScreen)
{
    // Sends the signal by hand, which lets the view fill the menu without a popup opening on the
    // screen.
    view.screenMenu()->aboutToShow();
    // Without any screens, the section heading is left out too and only the entry for a new one
    // remains.
    ASSERT_EQ(view.screenMenu()->actions().size(), 1);
    EXPECT_EQ(view.screenMenu()->actions().first()->text(), QStringLiteral("New screen…"));

    project.write(QStringLiteral("design/a&b.json"), sampleSpec().toUtf8());
    project.write(QStringLiteral("design/every.json"), sampleSpec().toUtf8());
    view.model().refreshScreenList();
    // The refresh runs in the background. The menu must not be filled before the store has both
    // files.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.availableSpecs().size() == 2; }, 30000));
    ASSERT_TRUE(store.openSpec(QStringLiteral("design/every.json")));
    view.screenMenu()->aboutToShow();
    const auto actions = view.screenMenu()->actions();
    ASSERT_EQ(actions.size(), 4); // section, two screens, new screen
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Screens · design/"));
    // The action carries the real path as data. Its text has the "&" doubled, because Qt takes a
    // single one as the mark of a shortcut letter.
    EXPECT_EQ(actions[1]->data().toString(), QStringLiteral("design/a&b.json"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("design/a&&b.json")); // shown with its "&"
    EXPECT_EQ(actions[2]->data().toString(), QStringLiteral("design/every.json"));
    EXPECT_EQ(view.screenMenuButton()->text(), QStringLiteral("design/every.json"));
    // Opens the file from the data and not from the text: the current file has a single "&" again.
    actions[1]->trigger();
    EXPECT_EQ(store.currentFile(), QStringLiteral("design/a&b.json"));
}

TEST_F(DesignViewTest, EditingShowsTheToolbarAndTheInspectorOfTheSelection)
{
    ASSERT_TRUE(store.apply(sampleSpec()));
    EXPECT_EQ(view.currentContent(), view.canvasPage());
    ASSERT_TRUE(view.renderer());
    EXPECT_TRUE(view.editButton()->isVisible());
    view.editButton()->click();
    EXPECT_FALSE(view.editButton()->isVisible());
    // The toolbar does not have to be there at once after the click, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.toolbar()->isVisible(); }, 30000));
    EXPECT_FALSE(view.inspector()); // nothing selected yet
    SpecNode *first = store.root()->children().first();
    store.setSelectedID(first->id());
    // The inspector exists as soon as a node is selected, while the place that holds it becomes
    // visible later. That is why only the second one is waited for.
    ASSERT_TRUE(view.inspector());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.inspectorPlace()->isVisible(); }, 30000));
    EXPECT_LE(view.inspectorPlace()->height(), DesignView::InspectorMaxHeight);
    // The place must start lower than the canvas's top edge, so that it does not cover the canvas
    // from the very top.
    EXPECT_GT(view.inspectorPlace()->y(), view.findChild<QWidget *>(QStringLiteral("designCanvas"))->y());

    view.modeButton()->click(); // flow: editing ends, the places go
    EXPECT_FALSE(store.editing());
    EXPECT_EQ(view.currentContent(), view.flowView());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.toolbar()->isVisible(); }, 30000));
    EXPECT_FALSE(view.inspector());
    EXPECT_EQ(view.modeButton()->text(), QStringLiteral("Canvas"));
    // Back on the canvas, editing is still off, which shows in the edit button being offered
    // again.
    view.modeButton()->click();
    EXPECT_TRUE(view.editButton()->isVisible());
}

TEST_F(DesignViewTest, SpecErrorShowsTheTextVerbatim)
{
    ASSERT_TRUE(store.apply(sampleSpec()));
    // Input that looks like markup. The open screen stays in the store, but the error page takes
    // its place in the view.
    store.apply(QStringLiteral("<b>not</b> json"));
    EXPECT_EQ(view.currentContent(), view.errorView());
    auto *text = view.errorView()->findChild<QLabel *>(QStringLiteral("designSpecErrorText"));
    // With Qt's automatic choice of format, a text containing tags could be drawn as rich text.
    // Plain text shows each character as it is.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->text(), QString::fromUtf8(UISpecStore::UnreadableSpecText));
}

TEST_F(DesignViewTest, EmptyThenErrorThenTheOpenScreenWithItsTitle)
{
    EXPECT_EQ(view.currentContent(), view.emptyState());
    EXPECT_FALSE(view.renderer());
    // An error with no earlier screen behind it: the error page replaces the empty state and not
    // just a canvas.
    store.apply(QStringLiteral("not json"));
    EXPECT_EQ(view.currentContent(), view.errorView());
    // A readable spec removes the error, and the renderer is built for it within the same call.
    ASSERT_TRUE(store.apply(sampleSpec()));
    EXPECT_EQ(view.currentContent(), view.canvasPage());
    ASSERT_TRUE(view.renderer());
    EXPECT_TRUE(view.renderer()->isVisible());
    EXPECT_EQ(view.screenMenuButton()->text(), QStringLiteral("Every kind")); // no file: the title
}

TEST_F(DesignViewTest, ActionAlertShowsTheMessageAndClearsItWhenClosed)
{
    ASSERT_TRUE(store.apply(sampleSpec()));
    SpecButton *go = nullptr;
    // The buttons have no names to look them up by here, so the right one is found by its label.
    for (SpecButton *button : view.renderer()->findChildren<SpecButton *>()) {
        if (button->text() == QLatin1String("Continue"))
            go = button;
    }
    ASSERT_TRUE(go);
    EXPECT_FALSE(go->isEnabled()); // bound to the toggle, off at first
    // The toggle writes its value into the shared preview state, and the button bound to that
    // value is enabled from it without the screen being applied again.
    view.renderer()->findChild<SpecToggle *>()->click();
    EXPECT_TRUE(go->isEnabled());
    // Two rounds with the same message: if closing did not clear it, the second click would set a
    // text that is already there, and there would be no change to show.
    for (int round = 0; round < 2; ++round) {
        go->click();
        // The click has returned while the alert is open, so the alert does not block the caller
        // and the test can press its button.
        QMessageBox *alert = view.alerts().actionAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->windowTitle(), QStringLiteral("Action"));
        EXPECT_EQ(alert->text(), QStringLiteral("Welcome aboard"));
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        alert->button(QMessageBox::Ok)->click();
        EXPECT_FALSE(view.model().state().alertMessage());
        EXPECT_FALSE(view.alerts().actionAlert()); // and it can come again
    }
}

TEST_F(DesignViewTest, SaveFailedShowsTheErrorAsPlainTextAndClears)
{
    // No screen is open, so saving fails in the model and the alert is the view's answer to that.
    view.model().saveCurrent();
    QMessageBox *alert = view.alerts().saveFailedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Save failed"));
    EXPECT_EQ(alert->text(), QStringLiteral("Nothing to save."));
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    alert->button(QMessageBox::Ok)->click();
    // Closing the alert clears the error in the model too, so a later failure is seen as a new
    // one.
    EXPECT_FALSE(view.model().saveError());
}

TEST_F(DesignViewTest, SaveAsPromptWritesTheTypedName)
{
    // A new blank screen has unsaved work from the start, so the dot is shown before anything is
    // typed.
    view.model().createScreen(nullptr, QString());
    EXPECT_TRUE(view.dirtyDot()->isVisible());
    view.model().promptSaveAs();
    QDialog *prompt = view.alerts().saveAsPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(view.alerts().saveAsField()->placeholderText(), QStringLiteral("Screen name (e.g. login)"));
    EXPECT_TRUE(labelTexts(*prompt).contains(QStringLiteral("Saved to design/<name>.json")));
    // Real key presses, so the name travels from the field to the model as it would for a user.
    QTest::keyClicks(view.alerts().saveAsField(), QStringLiteral("home"));
    prompt->findChild<QPushButton *>(QStringLiteral("designSaveAsSave"))->click();
    EXPECT_FALSE(view.model().showSaveAs());
    EXPECT_TRUE(project.exists(QStringLiteral("design/home.json")));
    EXPECT_FALSE(view.dirtyDot()->isVisible());
    EXPECT_EQ(view.screenMenuButton()->text(), QStringLiteral("design/home.json"));

    view.model().promptSaveAs(); // Cancel: nothing written, the flag drops
    ASSERT_TRUE(view.alerts().saveAsPrompt());
    // The name saved a moment ago must not be offered again.
    EXPECT_TRUE(view.alerts().saveAsField()->text().isEmpty());
    QTest::keyClicks(view.alerts().saveAsField(), QStringLiteral("other"));
    view.alerts().saveAsPrompt()->findChild<QPushButton *>(QStringLiteral("designSaveAsCancel"))->click();
    EXPECT_FALSE(view.model().showSaveAs());
    EXPECT_FALSE(project.exists(QStringLiteral("design/other.json")));
}

TEST_F(DesignViewTest, ReplaceQuestionGuardsAFileTheScreenDidNotOpen)
{
    // Written directly to the project and not opened, so the new screen has no claim to this file
    // although an unnamed screen saves there.
    project.write(QStringLiteral("design/ui.json"), "{\"root\": {\"type\": \"text\"}}");
    view.model().createScreen(nullptr, QString());
    view.model().saveCurrent();
    QMessageBox *question = view.alerts().replaceQuestion();
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->text().contains(QStringLiteral("design/ui.json")));
    // Cancel drops the question and leaves the file as it was, byte for byte.
    question->button(QMessageBox::Cancel)->click();
    EXPECT_FALSE(view.model().replaceQuestion());
    EXPECT_EQ(project.read(QStringLiteral("design/ui.json")), "{\"root\": {\"type\": \"text\"}}");
    // The alert was closed, so a new save has to bring up a new one. The old pointer is not used
    // again for it.
    view.model().saveCurrent();
    ASSERT_TRUE(view.alerts().replaceQuestion());
    // The confirming button is a custom one and is found by its object name, unlike the standard
    // Cancel button above.
    view.alerts().replaceQuestion()->findChild<QAbstractButton *>(QStringLiteral("designReplace"))->click();
    EXPECT_FALSE(store.dirty());
    EXPECT_NE(project.read(QStringLiteral("design/ui.json")), "{\"root\": {\"type\": \"text\"}}");
}

TEST_F(DesignViewTest, CtrlZUndoesWhileEditingExceptInATextField)
{
    // Keyboard focus is given only to widgets of an active window, and the hasFocus() checks below
    // depend on it.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.model().createScreen(nullptr, QString());
    const QJsonObject blank = store.root()->toJSON();
    // createScreen() has already turned editing on, so this is one edit on top of the blank tree,
    // which undo can take back.
    store.addNode([] {
        return new SpecNode(QStringLiteral("text"), QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}});
    });
    const QJsonObject added = store.root()->toJSON();
    // The undo keys work only while the toolbar is there, as the end of this test shows, so it has
    // to appear first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.toolbar()->isVisible(); }, 30000));

    // A text field of the tab keeps the keys for its own text.
    auto *field = new QLineEdit(view.inspectorPlace());
    field->show();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 30000));
    QTest::keyClicks(field, QStringLiteral("abc"));
    // The field undoes its own typing and must use up the key. If the key also reached the tab,
    // the added node would vanish.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(store.root()->toJSON(), added);

    // With the focus on the tab itself, the same keys must now reach the design's own undo.
    view.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.hasFocus(); }, 30000));
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(store.root()->toJSON(), blank);
    // With Shift added, the key goes forward again: this is redo.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(store.root()->toJSON(), added);

    view.model().endEditing(); // no toolbar, no step
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(store.root()->toJSON(), added);
}

// --- the picker ---

TEST_F(DesignViewTest, PickerListsBlankThenTheCatalogueInThreeColumns)
{
    // Counts picks. Showing the sheet and changing its size must not make one, which the last
    // check confirms.
    int calls = 0;
    TemplatePickerSheet picker([&](const ScreenTemplate *, const QString &) { ++calls; }, themeStore);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    EXPECT_GE(picker.width(), TemplatePickerSheet::MinimumWidth);
    EXPECT_GE(picker.height(), TemplatePickerSheet::MinimumHeight);
    QStringList names;
    for (QAbstractButton *cell : picker.cells())
        names.append(cell->objectName());
    // The blank entry is not part of the catalogue, so it is put in front by hand. Comparing whole
    // lists also catches a wrong order or a cell too many.
    QStringList expected{QStringLiteral("template:blank")};
    for (const ScreenTemplate &entry : ScreenTemplate::all())
        expected.append(QStringLiteral("template:") + entry.id);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(picker.nameField()->placeholderText(),
              QStringLiteral("Screen name (optional — defaults to the template)"));
    picker.resize(TemplatePickerSheet::MinimumWidth, TemplatePickerSheet::MinimumHeight);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.columnCount() == 3; }, 30000));
    for (QAbstractButton *cell : picker.cells())
        EXPECT_GE(cell->width(), TemplatePickerSheet::ColumnMinimum - 16); // the bar's share aside
    // With three columns, cell 3 is the first of the second row: it sits below cell 0, at that
    // cell's height plus a gap of 12.
    EXPECT_EQ(picker.cells()[3]->y(), picker.cells()[0]->y() + picker.cells()[0]->height() + 12);
    // A wider sheet adds columns instead of only stretching the cells: 900 gives five.
    picker.resize(900, 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.columnCount() == 5; }, 30000));
    EXPECT_EQ(calls, 0);
}

TEST_F(DesignViewTest, CancelAndCloseCallNothing)
{
    // The Cancel button and the close button of the window's own frame must end in the same way.
    for (const char *how : {"cancel", "close"}) {
        SCOPED_TRACE(how);
        int calls = 0;
        TemplatePickerSheet picker([&](const ScreenTemplate *, const QString &) { ++calls; }, themeStore);
        QSignalSpy rejected(&picker, &QDialog::rejected);
        picker.show();
        if (QByteArray(how) == "cancel")
            picker.cancelButton()->click();
        else
            picker.chrome()->windowControls()->buttonWidget(WindowControls::Button::close)->click();
        // Exactly one: a way out that closed the sheet twice would report the rejection twice.
        EXPECT_EQ(rejected.count(), 1);
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(calls, 0);
    }
}

TEST_F(DesignViewTest, PickingPassesTheNameAsTyped)
{
    const ScreenTemplate *chosen = nullptr;
    QString name;
    int calls = 0;
    TemplatePickerSheet picker(
        [&](const ScreenTemplate *entry, const QString &typed) {
            ++calls;
            chosen = entry;
            name = typed;
        },
        themeStore);
    picker.show();
    // The spaces are typed on purpose. The picker passes the name on untouched and leaves any
    // trimming to whoever receives it.
    QTest::keyClicks(picker.nameField(), QStringLiteral("  home "));
    picker.findChild<QAbstractButton *>(QStringLiteral("template:login"))->click();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, QStringLiteral("login"));
    EXPECT_EQ(name, QStringLiteral("  home "));
    // Picking a template also closes the sheet, with no further button to press.
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(DesignViewTest, OneTemplateTwiceGivesEqualTreesWithNewIds)
{
    QJsonObject first;
    QUuid firstId;
    for (int round = 0; round < 2; ++round) {
        view.model().promptNewScreen();
        ASSERT_TRUE(view.alerts().picker());
        view.alerts().picker()->findChild<QAbstractButton *>(QStringLiteral("template:dashboard"))->click();
        EXPECT_FALSE(view.model().showNewScreen());
        ASSERT_TRUE(store.root());
        // The first round only records the tree and the id of its root; the comparison needs the
        // second.
        if (round == 0) {
            first = store.root()->toJSON();
            firstId = store.root()->id();
            store.save(); // the second must not stop at an auto-save question
        }
    }
    EXPECT_EQ(store.root()->toJSON(), first);
    // The trees are equal in their JSON but are separate nodes. Equal ids would let a selection
    // from the first screen match the second.
    EXPECT_NE(store.root()->id(), firstId);
}

// Whether every widget from the label up to the canvas holds all of it.
bool shownWhole(const QLabel &label, const QWidget &canvas)
{
    // Climbs from the label's parent and stops before the canvas itself. A viewport on the way
    // counts as well, so text that is cut off by a scroll area is reported as not shown.
    for (const QWidget *holder = label.parentWidget(); holder && holder != &canvas; holder = holder->parentWidget()) {
        // The label's rectangle in the holder's own coordinates, since each widget counts from its
        // own corner.
        const QRect inHolder(label.mapTo(holder, QPoint()), label.size());
        if (!holder->rect().contains(inHolder))
            return false;
    }
    return true;
}

TEST_F(DesignViewTest, WrappedTextsShowAllTheirLinesAtTheWidthTheyAreGiven)
{
    const QString words = u"Every line of this text shows on the canvas, down to the very last word of it, "
                          u"however narrow the screen it stands on"_qs;
    // spansItsColumn is set for the rows in which the label must be exactly as wide as its parent.
    // Beside an icon, for example, the row is shared and only the height is checked.
    struct Case
    {
        const char *name;
        const char *tree; // %1 is the text element
        bool spansItsColumn;
    };
    const Case cases[] = {
        {"in a stack", R"({"type":"vstack","children":[%1]})", true},
        {"in a padded stack in a scroll view", R"({"type":"scroll","children":[{"type":"vstack","pad":12,"children":[%1]}]})", true},
        {"beside an icon", R"({"type":"vstack","children":[{"type":"hstack","children":[{"type":"image","systemName":"star"},%1]}]})", false},
        {"in a card", R"({"type":"vstack","children":[{"type":"card","children":[%1]}]})", true},
        {"in a list", R"({"type":"list","children":[%1,{"type":"text","text":"next"}]})", false},
        {"filling the width", R"({"type":"vstack","children":[{"type":"text","fill":true,"text":"%2"}]})", false},
        {"centred", R"({"type":"vstack","align":"center","children":[%1]})", true},
    };
    const QString text = u"{\"type\":\"text\",\"text\":\"%1\"}"_qs.arg(words);
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Puts the text element in for %1 and the bare words in for %2. The row that fills the
        // width writes its own element and therefore needs the words alone.
        const QString tree = QString::fromUtf8(row.tree).replace(u"%1"_qs, text).replace(u"%2"_qs, words);
        // Each row replaces the whole tree, so the renderer and the label have to be looked up
        // again afterwards.
        ASSERT_TRUE(store.apply(u"{\"root\":"_qs + tree + u'}'));
        ASSERT_TRUE(view.renderer());
        auto *label = view.renderer()->findChild<QLabel *>(QStringLiteral("specText"));
        ASSERT_TRUE(label);
        // The text block's height for the label's width, more than one line's.
        ASSERT_TRUE(QTest::qWaitFor([&] { return label->width() > 0 && label->height() == label->heightForWidth(label->width()); }, 5000))
            << label->width() << "x" << label->height() << ", needs " << label->heightForWidth(label->width());
        // At the largest width Qt allows, the text takes a single line. Being taller than that
        // proves it was wrapped, without naming a font size.
        EXPECT_GT(label->height(), label->heightForWidth(QWIDGETSIZE_MAX));
        EXPECT_TRUE(shownWhole(*label, *view.canvasPage()));
        if (row.spansItsColumn)
            EXPECT_EQ(label->width(), label->parentWidget()->width()) << "wrapped short of the width it has";
    }
    // A narrower canvas wraps the text at the new width, all of it still shown.
    auto *label = view.renderer()->findChild<QLabel *>(QStringLiteral("specText"));
    // This label is the one from the last row, the centred stack, which is still on the canvas.
    const int wide = label->height();
    view.resize(420, 800);
    // Both conditions are needed. Before the new layout, the old height still fits the old width,
    // so the second alone would be true too early, and the first alone would accept a height that
    // is too small for the text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->height() > wide && label->height() == label->heightForWidth(label->width()); }, 5000));
    EXPECT_TRUE(shownWhole(*label, *view.canvasPage()));
}

} // namespace
