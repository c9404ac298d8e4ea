/*
 * Shows one file in a text editor, either embedded in another view or as a sheet with its own
 * toolbar and title. CodeEditorModel holds the text, path and save state. This view passes edits
 * and commands to it and redraws from its signals. When the model needs an answer about
 * discarding, overwriting or a new name, it emits a signal, the view opens a prompt, and the
 * answer goes back to the model or closes the editor. Saving and sharing sit in a floating bar
 * that is not in the layout and has to be placed by hand whenever its surroundings change.
 */
#include "workspace-screen/CodeEditorView.h"

#include "chrome/SheetChrome.h"
#include "chrome/WindowControls.h"
#include "theme/Color.h"
#include "core/DisplayName.h"
#include "theme/ThemeStore.h"
#include "chrome/SymbolIcons.h"
#include "workspace-screen/EditorSaveMenu.h"
#include "workspace-screen/SyntaxTextView.h"
#include "workspace-screen/SaveAsPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

CodeEditorView::CodeEditorView(ThemeStore &theme, const QString &path, bool embedded, Action onSave, Action dismiss,
                               ShareAction share, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_embedded(embedded)
    , m_onSave(std::move(onSave))
    , m_dismiss(std::move(dismiss))
    , m_share(std::move(share))
    , m_model(path)
{
    setObjectName(QStringLiteral("codeEditorView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_content = new QStackedWidget;
    // The text view and the notice share one stack, so syncState() can swap them without touching
    // the layout.
    m_text = new SyntaxTextView(theme, m_model.language(), true, true);
    m_notice = new QLabel(tr("This file isn't editable text."));
    m_notice->setObjectName(QStringLiteral("codeEditorNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_content->addWidget(m_text);
    m_content->addWidget(m_notice);

    // Only the sheet form gets window controls, a toolbar and the titled chrome. Embedded, the
    // content fills the view and the toolbar pointers must be checked before use.
    if (!embedded) {
        m_toolbar = new QWidget(this);
        m_toolbar->setObjectName(QStringLiteral("codeEditorToolbar"));
        m_toolbar->setAttribute(Qt::WA_StyledBackground);
        auto *row = new QHBoxLayout(m_toolbar);
        row->setContentsMargins(12, 6, 12, 6);
        row->addWidget(new WindowControls([this] { requestClose(); }, {}, {}, SheetChrome::ControlsSize,
                                          SheetChrome::ControlsGap, m_toolbar));
        row->addStretch(1);
        m_toolbarMenu = new EditorSaveMenu(m_toolbar);
        row->addWidget(m_toolbarMenu);
        m_toolbarShare = makeShareButton(m_toolbar);
        row->addSpacing(14);
        row->addWidget(m_toolbarShare);
        layout->addWidget(m_toolbar);
        m_chrome = new SheetChrome(
            m_content, DisplayName::shown(m_model.fileName()), [this] { requestClose(); }, theme, this);
        layout->addWidget(m_chrome, 1);
    } else {
        layout->addWidget(m_content, 1);
    }
    // Needs m_text, whose Edit button it watches, and must come before the loop below, which
    // connects the floating menu.
    buildFloatingBar();

    for (EditorSaveMenu *menu : {m_floatingMenu, m_toolbarMenu}) {
        if (!menu)
            continue;
        connect(menu, &EditorSaveMenu::saveRequested, this, [this] { m_model.saveCurrent(); });
        connect(menu, &EditorSaveMenu::saveAsRequested, this, [this] { m_model.beginSaveAs(); });
        connect(menu, &EditorSaveMenu::autoSaveToggled, &m_model, &CodeEditorModel::setAutoSave);
    }
    // The floating menu exists in both modes; it alone carries the shortcuts.
    m_floatingMenu->bindShortcuts(this);

    connect(m_text, &SyntaxTextView::textEdited, &m_model, &CodeEditorModel::setText);
    connect(&m_model, &CodeEditorModel::textChanged, this, [this] {
        // An edit in the text view comes back here through the model. The comparison ends that
        // loop, so the view is not given its own text again on every keystroke.
        if (m_text->text() != m_model.text())
            m_text->setText(m_model.text());
    });
    connect(&m_model, &CodeEditorModel::dirtyChanged, this, &CodeEditorView::syncState);
    connect(&m_model, &CodeEditorModel::autoSaveChanged, this, &CodeEditorView::syncState);
    connect(&m_model, &CodeEditorModel::loadedChanged, this, &CodeEditorView::syncState);
    // A new path can bring a new extension and name, so both the highlighting language and the
    // sheet title follow it.
    connect(&m_model, &CodeEditorModel::currentPathChanged, this, [this] {
        m_text->setLanguage(m_model.language());
        if (m_chrome)
            m_chrome->titleLabel()->setText(DisplayName::shown(m_model.fileName()));
    });
    connect(&m_model, &CodeEditorModel::saved, this, [this] {
        if (m_onSave)
            m_onSave();
    });
    connect(&m_model, &CodeEditorModel::saveErrorChanged, this, [this] {
        // The signal also comes when the error is cleared, and then there is nothing to show.
        if (m_model.saveError())
            showSaveFailed();
    });
    connect(&m_model, &CodeEditorModel::discardQuestion, this, &CodeEditorView::askDiscard);
    connect(&m_model, &CodeEditorModel::overwriteQuestion, this, &CodeEditorView::askOverwrite);
    connect(&m_model, &CodeEditorModel::saveAsRequested, this, &CodeEditorView::askSaveAs);
    connect(qApp, &QGuiApplication::applicationStateChanged, &m_model, &CodeEditorModel::applicationStateChanged);
    connect(&theme, &ThemeStore::appearanceChanged, this, &CodeEditorView::applyTheme);
    // The signals above report only later changes, so the first look and state are set by hand.
    // Both need the bar and menus to exist.
    applyTheme();
    syncState();
}

// The bar is a plain child placed over the content by placeBar(), so opening it takes no room from
// the text.
void CodeEditorView::buildFloatingBar()
{
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("codeEditorBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(16);
    m_floatingMenu = new EditorSaveMenu(m_bar);
    row->addWidget(m_floatingMenu);
    m_barShare = makeShareButton(m_bar);
    row->addWidget(m_barShare);
    // The bar keeps clear of the Edit button, whose width changes with its text.
    m_editButton = m_text->editButton();
    if (m_editButton)
        m_editButton->installEventFilter(this);
}

// Used for both the toolbar and the floating bar. The path is read at the click, so after a save
// under another name the new file is shared. The button goes along with the path to the share
// action.
QToolButton *CodeEditorView::makeShareButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("codeEditorShare"));
    button->setToolTip(tr("Share"));
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, button] {
        if (m_share)
            m_share(m_model.currentPath(), button);
    });
    return button;
}

// Only watches: the event is still passed on, so the Edit button handles its own moves and
// resizes.
bool CodeEditorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editButton && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeBar();
    return QWidget::eventFilter(watched, event);
}

// The file is read when the view is first shown, not when it is built. The bar is placed again
// because the geometry may only now be settled.
void CodeEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.loadOnce();
    placeBar();
}

// The model's own reason wins; the general sentence stands in when it gives none.
QString CodeEditorView::noticeText() const
{
    const QString reason = m_model.unreadableReason();
    return reason.isEmpty() ? tr("This file isn't editable text.") : reason;
}

// Brings the visible page, the menus and the bar in line with the model. It can run at any time,
// since it reads the full state instead of relying on which signal called it.
void CodeEditorView::syncState()
{
    // Until the read is in, the empty text stands; a file that cannot be shown says why.
    const bool refused = m_model.loaded() && !m_model.readable();
    if (refused)
        m_notice->setText(noticeText());
    // The cast gives both branches of the conditional a common type.
    m_content->setCurrentWidget(refused ? m_notice : static_cast<QWidget *>(m_text));
    for (EditorSaveMenu *menu : {m_floatingMenu, m_toolbarMenu})
        if (menu)
            menu->setState(m_model.dirty(), m_model.readable(), m_model.autoSave());
    // New menu states can change the bar's size, so it is measured again before being placed.
    m_bar->adjustSize();
    placeBar();
}

// Colours every part from the current palette. Icons are drawn in a fixed colour, so they have to
// be made again on each change of appearance.
void CodeEditorView::applyTheme()
{
    const Palette palette = m_theme.palette();
    QColor secondary = Color::fromHex(palette.plain);
    // The notice and the floating icons use the plain text colour at 60% opacity.
    secondary.setAlphaF(0.6f);
    m_notice->setStyleSheet(
        QStringLiteral("background: %1; color: %2;").arg(palette.background, secondary.name(QColor::HexArgb)));
    // The selector by object name keeps the background and rounding off the buttons inside the
    // bar.
    m_bar->setStyleSheet(
        QStringLiteral("#codeEditorBar { background: %1; border-radius: 18px; }")
            .arg(palette.isDark ? QStringLiteral("rgba(60,62,68,210)") : QStringLiteral("rgba(235,236,240,225)")));
    m_floatingMenu->setIconColor(secondary);
    m_barShare->setIcon(SymbolIcons::icon(QStringLiteral("square.and.arrow.up"), secondary, 18));
    m_barShare->setIconSize(QSize(18, 18));
    // The embedded form has no toolbar to colour.
    if (m_toolbar) {
        // The sheet's own strip, on the surface colour like the chrome's header.
        m_toolbar->setStyleSheet(QStringLiteral("#codeEditorToolbar { background: %1; }").arg(palette.surface));
        const QColor accent = Color::fromHex(palette.accent);
        m_toolbarMenu->setIconColor(accent);
        m_toolbarShare->setIcon(SymbolIcons::icon(QStringLiteral("square.and.arrow.up"), accent, 18));
        m_toolbarShare->setIconSize(QSize(18, 18));
    }
}

void CodeEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBar();
}

// Puts the bar at the bottom right when embedded, beside the Edit button when a sheet shows text,
// and at the top right when a sheet shows the notice. It is called on show, resize, state changes
// and moves of the Edit button, since no layout does this work.
void CodeEditorView::placeBar()
{
    const QSize size = m_bar->sizeHint();
    m_bar->resize(size);
    // geometry() is relative to the content's parent, which in a sheet is not this view. The
    // offset turns it into this view's coordinates, which move() below expects.
    const QRect area = m_content->geometry().translated(
        m_content->parentWidget() == this ? QPoint() : m_content->parentWidget()->mapTo(this, QPoint()));
    constexpr int Gap = 10;
    // With a right edge at 799 and a bar 100 wide, the left edge lands at 689.
    QPoint position(area.right() - size.width() - Gap, area.bottom() - size.height() - Gap);
    QToolButton *edit = m_editButton;
    if (!m_embedded && edit && m_content->currentWidget() == m_text) {
        // Left of the Edit button with a gap, centred on it.
        const QRect button(edit->mapTo(this, QPoint()), edit->size());
        // A button starting at x 700 puts a bar 100 wide at 590. If centring would push the bar
        // above the content, it stays 4 pixels below the top edge instead.
        position
            = QPoint(button.left() - Gap - size.width(), qMax(area.top() + 4, button.center().y() - size.height() / 2));
    } else if (!m_embedded) {
        position.setY(area.top() + Gap);
    }
    m_bar->move(position);
    // Keeps the bar above the content, which would otherwise be able to cover it.
    m_bar->raise();
}

// Dismisses at once only if the model agrees. Otherwise the editor stays open, and a discard
// question from the model leads to askDiscard(), which can still close it.
void CodeEditorView::requestClose()
{
    if (m_model.requestClose() && m_dismiss)
        m_dismiss();
}

// Shows one prompt at a time. Closing an open dialog rejects it, so its finished handler runs
// first and a replaced question is answered as cancelled. The prompt deletes itself on closing.
void CodeEditorView::showPrompt(QWidget *prompt)
{
    if (m_prompt)
        m_prompt->close();
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    m_prompt = prompt;
    if (auto *dialog = qobject_cast<QDialog *>(prompt))
        dialog->open();
    else
        prompt->show();
}

// Must be called only while the model holds a save error, because the message is read from it
// without a check.
void CodeEditorView::showSaveFailed()
{
    auto *alert
        = new QMessageBox(QMessageBox::Warning, tr("Save failed"), *m_model.saveError(), QMessageBox::NoButton, this);
    alert->addButton(tr("OK"), QMessageBox::RejectRole);
    // Any way of dismissing it clears the error.
    connect(alert, &QDialog::finished, &m_model, &CodeEditorModel::clearSaveError);
    showPrompt(alert);
}

void CodeEditorView::askDiscard()
{
    auto *prompt = new QMessageBox(QMessageBox::Question, tr("Discard unsaved changes?"),
                                   tr("Discard unsaved changes?"), QMessageBox::NoButton, this);
    QPushButton *discard = prompt->addButton(tr("Discard"), QMessageBox::DestructiveRole);
    // The only button with the reject role, so Escape and closing the window count as keeping the
    // edits.
    prompt->addButton(tr("Keep Editing"), QMessageBox::RejectRole);
    connect(prompt, &QDialog::finished, this, [this, prompt, discard] {
        // Dismisses directly and does not go back through requestClose(), since the user has just
        // answered the question it raises.
        if (prompt->clickedButton() == discard && m_dismiss)
            m_dismiss();
    });
    showPrompt(prompt);
}

void CodeEditorView::askOverwrite(const QString &fileName)
{
    auto *prompt
        = new QMessageBox(QMessageBox::Question, tr("File Changed on Disk"),
                          tr("%1 changed on disk since it was opened. Replace it with your edits?").arg(fileName),
                          QMessageBox::NoButton, this);
    QPushButton *replace = prompt->addButton(tr("Replace"), QMessageBox::DestructiveRole);
    prompt->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Each way out gives the model an answer: Replace confirms, and anything else, Escape
    // included, cancels, so the save is not left waiting.
    connect(prompt, &QDialog::finished, this, [this, prompt, replace] {
        if (prompt->clickedButton() == replace)
            m_model.confirmOverwrite();
        else
            m_model.cancelOverwrite();
    });
    showPrompt(prompt);
}

// The typed name goes straight to the model, which decides what to do with it; this view does not
// check it.
void CodeEditorView::askSaveAs()
{
    showPrompt(makeSaveAsPrompt(this, m_model.saveAsName(),
                                [this](const QString &typed) { m_model.submitSaveAs(typed); }));
}

QSize CodeEditorView::sizeHint() const
{
    return m_embedded ? QWidget::sizeHint() : QSize(860, 680);
}

// Zero lets the surrounding layout shrink an embedded editor freely, while a sheet keeps room for
// its toolbar and text.
QSize CodeEditorView::minimumSizeHint() const
{
    return m_embedded ? QSize(0, 0) : QSize(620, 460);
}
