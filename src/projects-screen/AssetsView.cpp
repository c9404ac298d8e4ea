/*
 * Builds the app icon panel, a scrolling page holding an empty state and an app page, of which one
 * shows at a time. User input goes to the model, and the model's signals make showApp and showRun
 * copy its state back into the widgets. showApp covers the app and its icon; showRun covers the
 * prompt, the buttons, the busy state and the status line. Both use the widgets unchecked, so the
 * pages have to be built before either runs.
 */
#include "projects-screen/AssetsView.h"

#include "chrome/SymbolIcons.h"
#include "projects-screen/FlowChips.h"
#include "projects-screen/IconPreview.h"
#include "projects-screen/SheetText.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

AssetsView::AssetsView(PythonBridge &bridge, QWidget *parent)
    : QWidget(parent)
    , m_model(new AssetsModel(bridge, this))
{
    setObjectName(QStringLiteral("assetsView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal scrolling, the page has to fit the panel's width, which is why the longer
    // labels wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(scroll);
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(16);
    stack->addWidget(SheetText::label(tr("App Icon"), SheetText::title2(true), page));
    m_empty = makeEmptyState(page);
    stack->addWidget(m_empty);
    m_app = makeAppPage(page);
    stack->addWidget(m_app);
    stack->addStretch(1);
    scroll->setWidget(page);
    // Has to come after setWidget, which switches the page's background filling on.
    page->setAutoFillBackground(false); // the panel's own background shows
    outer->addWidget(scroll);

    connect(m_model, &AssetsModel::appChanged, this, &AssetsView::showApp);
    connect(m_model, &AssetsModel::iconChanged, this, &AssetsView::showApp);
    // The three signals share one signature, so a single loop can connect them to the same slot.
    for (auto change : {&AssetsModel::busyChanged, &AssetsModel::statusChanged, &AssetsModel::promptChanged})
        connect(m_model, change, this, &AssetsView::showRun);
    // Both run once by hand, because the widgets start out blank and no signal has been emitted to
    // fill them.
    showApp();
    showRun();
}

// The stretches above and below keep the symbol and texts centred in the height, which is at least
// 220 pixels.
QWidget *AssetsView::makeEmptyState(QWidget *parent)
{
    auto *empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("noAppYet"));
    empty->setMinimumHeight(220);
    auto *column = new QVBoxLayout(empty);
    column->addStretch(1);
    QLabel *symbol = SheetText::symbol(QStringLiteral("app.dashed"), palette().color(QPalette::PlaceholderText), 44,
                                       empty);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    QLabel *title = SheetText::label(tr("No iOS app yet"), SheetText::title2(true), empty);
    column->addWidget(title, 0, Qt::AlignHCenter);
    QLabel *description = SheetText::label(
        tr("Ask the agent to build an iOS app (it scaffolds one), then come back to design its icon."),
        SheetText::subheadline(), empty, true);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignHCenter);
    column->addWidget(description);
    column->addStretch(1);
    return empty;
}

// Creates the widgets that showApp and showRun fill later, so the name, caption and status labels
// start with empty text. The connections at the end need m_model, which the constructor's
// initializer list has already made.
QWidget *AssetsView::makeAppPage(QWidget *parent)
{
    auto *app = new QWidget(parent);
    app->setObjectName(QStringLiteral("appIconPage"));
    auto *stack = new QVBoxLayout(app);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    m_appName = SheetText::label(QString(), SheetText::headline(), app, true);
    m_appName->setObjectName(QStringLiteral("appName"));
    stack->addWidget(m_appName);

    auto *iconRow = new QHBoxLayout;
    iconRow->setSpacing(16);
    m_preview = new IconPreview(app);
    iconRow->addWidget(m_preview);
    auto *about = new QVBoxLayout;
    about->setSpacing(6);
    m_iconCaption = SheetText::label(QString(), SheetText::subheadline(), app);
    m_iconCaption->setObjectName(QStringLiteral("iconCaption"));
    m_iconCaption->setWordWrap(true);
    about->addWidget(m_iconCaption);
    QLabel *sizes = SheetText::label(tr("1024×1024 — Xcode generates the smaller sizes automatically."),
                                     SheetText::caption(), app, true);
    sizes->setWordWrap(true);
    about->addWidget(sizes);
    m_upload = new QPushButton(tr("Upload image…"), app);
    m_upload->setObjectName(QStringLiteral("uploadButton"));
    m_upload->setIcon(SymbolIcons::icon(QStringLiteral("square.and.arrow.up"), palette().color(QPalette::ButtonText)));
    // A narrow panel shortens the button rather than widening the page.
    m_upload->setMinimumWidth(1);
    about->addWidget(m_upload, 0, Qt::AlignLeft);
    iconRow->addLayout(about, 1);
    stack->addLayout(iconRow);

    auto *generation = new QVBoxLayout;
    generation->setSpacing(10);
    generation->addWidget(SheetText::label(tr("Generate with AI"), SheetText::headline(), app));
    auto *promptRow = new QHBoxLayout;
    m_prompt = new QLineEdit(app);
    m_prompt->setObjectName(QStringLiteral("iconPrompt"));
    m_prompt->setPlaceholderText(tr("Describe the icon, e.g. “a blue rocket on a dark sky”"));
    promptRow->addWidget(m_prompt, 1);
    m_generate = new QPushButton(tr("Generate"), app);
    m_generate->setObjectName(QStringLiteral("generateButton"));
    m_generate->setIcon(SymbolIcons::icon(QStringLiteral("wand.and.stars"), palette().color(QPalette::ButtonText)));
    m_generate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    promptRow->addWidget(m_generate);
    generation->addLayout(promptRow);
    generation->addWidget(SheetText::label(tr("Ideas"), SheetText::caption(), app, true));
    // A chip writes its idea to the model, not to the line edit; the field takes it over in
    // showRun when the prompt change is announced.
    m_chips = new FlowChips(AssetsModel::Suggestions, [this](const QString &idea) { m_model->setPrompt(idea); }, app);
    generation->addWidget(m_chips);
    QLabel *keys = SheetText::label(tr("Needs an OpenAI or xAI key (Settings). Claude can't generate images."),
                                    SheetText::caption2(), app, true);
    keys->setWordWrap(true);
    generation->addWidget(keys);
    stack->addLayout(generation);

    m_status = SheetText::label(QString(), SheetText::caption(), app, true);
    m_status->setObjectName(QStringLiteral("iconStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_status);

    connect(m_upload, &QPushButton::clicked, this, &AssetsView::uploadImage);
    // textEdited reports only the user's typing, not setText, so the text showRun puts into the
    // field is not sent back to the model.
    connect(m_prompt, &QLineEdit::textEdited, m_model, &AssetsModel::setPrompt);
    // Return in the field does not pass through the button, so its disabled state gives no
    // protection here and the model is asked directly.
    connect(m_prompt, &QLineEdit::returnPressed, m_model, [this] {
        if (m_model->canGenerate())
            m_model->generate();
    });
    connect(m_generate, &QPushButton::clicked, m_model, [this] {
        if (m_model->canGenerate())
            m_model->generate();
    });
    return app;
}

// Shows the page that matches whether the model has an app folder. The labels and preview are
// filled in either case, so the hidden page holds no leftovers of an earlier app.
void AssetsView::showApp()
{
    const bool found = m_model->appDir().has_value();
    m_empty->setVisible(!found);
    m_app->setVisible(found);
    m_appName->setText(m_model->appName());
    m_preview->setImage(m_model->iconImage());
    m_iconCaption->setText(m_model->iconImage().isNull() ? tr("No icon set yet") : tr("Current icon"));
}

void AssetsView::showRun()
{
    // Setting the text moves the cursor to the end. While the user types, field and model already
    // agree, and skipping the call leaves the cursor where it is.
    if (m_prompt->text() != m_model->prompt())
        m_prompt->setText(m_model->prompt());
    m_preview->setBusy(m_model->busy());
    // Uploading is blocked only while a run is going on; generating follows the model's own
    // condition.
    m_upload->setEnabled(!m_model->busy());
    m_generate->setEnabled(m_model->canGenerate());
    m_status->setText(m_model->status());
    // An empty status hides the label, so it takes no room or spacing in the layout.
    m_status->setVisible(!m_model->status().isEmpty());
}

// Opens a window-modal file dialog and returns at once; the chosen image reaches the model later,
// in the finished handler.
void AssetsView::uploadImage()
{
    // A dialog that is still there is kept, so a second request does not open another.
    if (m_dialog)
        return;
    m_dialog = new QFileDialog(this);
    m_dialog->setObjectName(QStringLiteral("iconImageDialog"));
    // Closing the dialog deletes it, so each upload starts with a new one and the handler holds it
    // through a QPointer.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setFileMode(QFileDialog::ExistingFile);
    m_dialog->setNameFilters({tr("Images (*.png *.jpg *.jpeg *.heic *.gif *.bmp *.tif *.tiff *.webp)")});
    m_dialog->setLabelText(QFileDialog::Accept, tr(UseAsIcon));
    m_dialog->setWindowModality(Qt::WindowModal);
    QPointer<QFileDialog> dialog = m_dialog;
    connect(m_dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        // Cancelling, a dialog that is already gone or an empty selection leaves the icon as it
        // was. ExistingFile allows a single file, so the first one is the whole choice.
        if (result != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty())
            return;
        m_model->run(std::nullopt, dialog->selectedFiles().constFirst());
    });
    m_dialog->open();
}

// Looks at the project again each time the panel is shown, since an app may have been built while
// it was hidden.
void AssetsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->refresh();
}
