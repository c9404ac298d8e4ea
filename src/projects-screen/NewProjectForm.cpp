/*
 * Builds a dialog over its model and keeps the two in step. What the user types or clicks goes to
 * the model's setters; the model's identityChanged comes back to showState(), which writes the
 * model's values into the widgets, so the model holds the truth and the widgets only mirror it.
 * Create and cancel also go through the model, and its answered signal closes the dialog. Theme
 * changes take a separate path through applyTheme().
 */
#include "projects-screen/NewProjectForm.h"

#include "chrome/HorizontalDivider.h"
#include "chrome/SegmentButton.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/ShowText.h"
#include "chrome/SymbolIcons.h"
#include "chrome/WindowControls.h"
#include "projects-screen/SheetText.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *segment(const QString &text, const char *name, QWidget *parent)
{
    QToolButton *button = makeSegmentButton(text, name, parent);
    button->setFont(SheetText::caption());
    button->setMinimumWidth(1); // the two share the form's width, never widen it
    return button;
}

} // namespace

NewProjectForm::NewProjectForm(ProjectFormRequest request, NewProjectFormModel::Links links, ThemeStore &theme,
                               QWidget *parent)
    : QDialog(parent)
    , m_model(new NewProjectFormModel(std::move(request), std::move(links), this))
    , m_theme(theme)
{
    setObjectName(QStringLiteral("newProjectForm"));
    setWindowTitle(tr("New App Project"));
    setFixedWidth(Width);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(horizontalDivider(this));
    column->addWidget(makeForm());
    column->addWidget(horizontalDivider(this));
    column->addWidget(makeButtons());

    connect(m_model, &NewProjectFormModel::identityChanged, this, &NewProjectForm::showState);
    // Closing hides the dialog, so the visibility test lets only one close take effect, whether it
    // starts here or in reject().
    connect(m_model, &NewProjectFormModel::answered, this, [this] {
        if (isVisible())
            QDialog::done(QDialog::Accepted);
    });
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &NewProjectForm::applyTheme);
    // Both calls use widgets that makeHeader(), makeForm() and makeButtons() create, so they must
    // stay after them. They give the dialog its first colours and values without waiting for a
    // signal.
    applyTheme();
    showState();
}

QWidget *NewProjectForm::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("formHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    m_controls = new WindowControls([this] { reject(); }, {}, {}, 12, 8, header);
    row->addWidget(m_controls, 0, Qt::AlignVCenter);
    m_badge = new QLabel(header);
    m_badge->setObjectName(QStringLiteral("app.badge"));
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(SheetText::label(tr("New App Project"), SheetText::headline(), header));
    QLabel *subtitle = SheetText::label(tr("Set the project's identity — like Xcode's new-project sheet."),
                                        SheetText::caption(), header, true);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    return header;
}

QWidget *NewProjectForm::makeForm()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFixedHeight(FormHeight);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto *sections = new QVBoxLayout(body);
    sections->setContentsMargins(16, 12, 16, 12);
    sections->setSpacing(14);

    auto *identity = new SettingsFormSection(QString(), body);
    QVBoxLayout *rows = identity->contentLayout();
    rows->addWidget(new QLabel(tr("Platform"), identity));
    auto *platformRow = new QHBoxLayout;
    platformRow->setSpacing(0);
    m_ios = segment(tr("iOS (iPhone)"), "iosSegment", identity);
    m_multiplatform = segment(tr("Multiplatform (iPhone + Mac)"), "multiplatformSegment", identity);
    // The group is exclusive by default, so checking one segment unchecks the other.
    auto *group = new QButtonGroup(this);
    group->addButton(m_ios);
    group->addButton(m_multiplatform);
    platformRow->addWidget(m_ios);
    platformRow->addWidget(m_multiplatform);
    rows->addLayout(platformRow);
    m_name = SheetText::field(tr("Product Name"), "productName", identity);
    rows->addWidget(m_name);
    m_org = SheetText::field(tr("Organization Identifier"), "organizationIdentifier", identity);
    m_org->setPlaceholderText(QString::fromLatin1(NewProjectFormModel::DefaultOrgId));
    rows->addWidget(m_org);
    auto *bundleRow = new QHBoxLayout;
    bundleRow->addWidget(SheetText::label(tr("Bundle Identifier"), font(), identity, true));
    // The editable field and the read-only label share this row; showState() shows just one of
    // them.
    m_manualBundle = SheetText::field(QStringLiteral("com.you.App"), "manualBundle", identity);
    m_manualBundle->setFixedWidth(ManualBundleWidth);
    bundleRow->addWidget(m_manualBundle);
    m_bundle = SheetText::label(QString(), SheetText::monospacedCallout(), identity, true);
    m_bundle->setObjectName(QStringLiteral("bundleIdentifier"));
    m_bundle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_bundle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With the width hint ignored, a long identifier can't push the row wider than the fixed-width
    // form; the label takes what the row has left.
    m_bundle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bundleRow->addWidget(m_bundle, 1);
    m_edit = new QToolButton(identity);
    m_edit->setObjectName(QStringLiteral("editBundle"));
    m_edit->setText(tr("Edit"));
    m_edit->setCheckable(true);
    bundleRow->addWidget(m_edit);
    rows->addLayout(bundleRow);
    sections->addWidget(identity);

    auto *signing = new SettingsFormSection(tr("Signing"), body);
    m_team = SheetText::field(tr("Development Team ID"), "developmentTeam", signing);
    m_team->setPlaceholderText(tr("e.g. ABCDE12345 — from your Apple Developer account"));
    m_team->setFont(SheetText::monospacedCallout());
    signing->contentLayout()->addWidget(m_team);
    signing->contentLayout()->addWidget(
        SheetText::label(tr("Leave blank to set it later in the Devices panel."), SheetText::caption2(), signing, true));
    sections->addWidget(signing);
    sections->addStretch(1);
    scroll->setWidget(body);

    connect(m_ios, &QToolButton::clicked, m_model,
            [this] { m_model->setPlatform(QString::fromLatin1(NewProjectFormModel::IOS)); });
    connect(m_multiplatform, &QToolButton::clicked, m_model,
            [this] { m_model->setPlatform(QString::fromLatin1(NewProjectFormModel::Multiplatform)); });
    // textEdited comes only from user input, not from text set by code, so showState() can fill
    // the fields without calling the setters again.
    connect(m_name, &QLineEdit::textEdited, m_model, &NewProjectFormModel::setName);
    connect(m_org, &QLineEdit::textEdited, m_model, &NewProjectFormModel::setOrgId);
    connect(m_manualBundle, &QLineEdit::textEdited, m_model, &NewProjectFormModel::setManualBundle);
    connect(m_team, &QLineEdit::textEdited, m_model, &NewProjectFormModel::setTeam);
    // toggled also fires when showState() changes the check mark. The setter then gets the value
    // the model already holds, and the next setChecked() with that value changes nothing, so the
    // round trip ends.
    connect(m_edit, &QToolButton::toggled, m_model, &NewProjectFormModel::setOverrideBundle);
    return scroll;
}

QWidget *NewProjectForm::makeButtons()
{
    const SheetText::ButtonRow row = SheetText::cancelCreateRow(this);
    m_cancel = row.cancel;
    m_create = row.create;
    connect(m_cancel, &QPushButton::clicked, this, &NewProjectForm::reject);
    connect(m_create, &QPushButton::clicked, m_model, &NewProjectFormModel::create);
    return row.bar;
}

// Starts from the current palette so that roles not set here keep their colours. Child widgets
// inherit the result unless they were given colours of their own.
void NewProjectForm::applyTheme()
{
    const Palette p = m_theme.palette();
    const QColor accent = Color::fromHex(p.accent);
    const QColor plain = Color::fromHex(p.plain);
    QPalette sheet = palette();
    sheet.setColor(QPalette::Window, Color::fromHex(p.background));
    sheet.setColor(QPalette::Base, Color::fromHex(p.surface));
    sheet.setColor(QPalette::Button, Color::fromHex(p.surface));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        sheet.setColor(role, plain);
    // Secondary text is the plain colour at 55 % opacity, so it follows the theme without needing
    // a colour of its own.
    QColor secondary = plain;
    secondary.setAlphaF(0.55f);
    sheet.setColor(QPalette::PlaceholderText, secondary);
    sheet.setColor(QPalette::Mid, Color::fromHex(p.border));
    sheet.setColor(QPalette::Highlight, accent);
    sheet.setColor(QPalette::Link, accent);
    setPalette(sheet);
    // The badge's colour is drawn into the pixmap, so a palette change doesn't reach it and it has
    // to be made again with each theme.
    m_badge->setPixmap(SymbolIcons::pixmap(QStringLiteral("app.badge"), accent, 26, devicePixelRatioF()));
}

void NewProjectForm::showState()
{
    const QString platform = m_model->platform();
    // An exclusive group ignores unchecking its checked button. Going from iOS to multiplatform,
    // the first call does nothing and the second checks the new segment, which releases the old
    // one.
    m_ios->setChecked(platform == QLatin1String(NewProjectFormModel::IOS));
    m_multiplatform->setChecked(platform == QLatin1String(NewProjectFormModel::Multiplatform));
    showText(m_name, m_model->name());
    showText(m_org, m_model->orgId());
    showText(m_manualBundle, m_model->manualBundle());
    showText(m_team, m_model->team());
    const bool manual = m_model->overrideBundle();
    m_edit->setChecked(manual);
    m_manualBundle->setVisible(manual);
    m_bundle->setVisible(!manual);
    // Set even while hidden, so the label is up to date when the user leaves manual editing.
    m_bundle->setText(m_model->bundleID());
    m_create->setEnabled(m_model->canCreate());
}

// Show events also come when the window system restores a minimised window, so prefillTeam() can
// run more than once for one sheet.
void NewProjectForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_model->prefillTeam();
}

// Tells the model first, then closes. If answered arrives during cancel(), its handler has already
// hidden the dialog and the base reject() is skipped; otherwise the base closes it here with
// Rejected. A call before the dialog is shown still cancels the model but closes nothing.
void NewProjectForm::reject()
{
    m_model->cancel();
    if (isVisible())
        QDialog::reject();
}
