/*
 * Lays out the sign-in and sign-up form and keeps it in step with a LoginModel. Edits and clicks
 * go to m_model, whose changed signal brings showModel(), which reads mode, error, notice and busy
 * state back into the widgets. Colours take a separate path, from ThemeStore::themeChanged to
 * applyTheme(); the submit button depends on both, so both paths end in styleSubmit(). The build
 * functions run once, from the constructor, and fill member pointers that showModel() and
 * applyTheme() use without null checks, so those two must come after them.
 */
#include "remote-screen/LoginView.h"

#include "accounts/AccountStore.h"
#include "chrome/SymbolIcons.h"
#include "chrome/WindowControls.h"
#include "diagnostics-screen/LegalSheet.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QButtonGroup>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int LogoSize = 76;
constexpr double LogoRadius = 17.0;

// Draws the logo through a rounded clip onto a transparent pixmap, then strokes the same path with
// a faint accent line. The accent is baked into the pixels, so a theme change needs a new pixmap.
QPixmap roundedLogo(const QColor &accent)
{
    const QPixmap source = SymbolIcons::appLogo().pixmap(LogoSize, LogoSize);
    QPixmap logo(LogoSize, LogoSize);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The half-pixel inset puts the one-pixel outline on whole pixels: the path runs from 0.5 to
    // 75.5, so the stroke covers 0 to 76 and stays inside the pixmap.
    clip.addRoundedRect(QRectF(0.5, 0.5, LogoSize - 1, LogoSize - 1), LogoRadius, LogoRadius);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, source);
    // With the clip still on, the outer half of the outline would be cut away, because the stroke
    // is centred on the clip path itself.
    painter.setClipping(false);
    painter.setPen(QPen(Color::withOpacity(accent, 0.25), 1.0));
    painter.drawPath(clip);
    return logo;
}

// Style sheets read eight hex digits as #AARRGGBB, so the alpha survives: red at alpha 128 becomes
// "#80ff0000". The default name() would drop it.
QString css(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

// No button of the screen answers Return: requests start only from a click.
QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

LoginView::LoginView(AccountStore &account, ThemeStore &theme, bool presentedModally, QWidget *parent)
    : QWidget(parent)
    , m_account(account)
    , m_theme(theme)
    , m_presentedModally(presentedModally)
    , m_model(account)
{
    setObjectName(QStringLiteral("signInView"));
    // A QWidget subclass without its own paintEvent ignores a style sheet background unless this
    // attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (presentedModally) {
        setFixedSize(SheetWidth, SheetHeight);
        // The close control only emits the signal. This view is a child widget, so whoever
        // presents it has to close the surrounding window.
        m_controls = new WindowControls([this] { emit dismissRequested(); }, {}, {}, 12, 8, this);
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(12, 10, 12, 0);
        bar->addWidget(m_controls);
        bar->addStretch(1);
        outer->addLayout(bar);
    }

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("signInPage"));
    scroll->setWidget(page);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(page);
    m_column->setMaximumWidth(MaxColumnWidth);
    centring->addStretch(1);
    // The stretch of 100 against 1 on either side gives the column nearly the full width until its
    // maximum stops it; the rest then goes to the sides. On a page 1000 wide the column is 480,
    // with 260 left and right.
    centring->addWidget(m_column, 100);
    centring->addStretch(1);

    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(22);
    // Together with the stretch at the end this centres the form vertically when there is height
    // to spare; when there is not, both shrink to nothing and the page scrolls.
    column->addStretch(1);
    column->addWidget(buildHeader());
    column->addWidget(buildModePicker());
    column->addWidget(buildFields());

    m_error = new QLabel(m_column);
    m_error->setObjectName(QStringLiteral("signInError"));
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    m_notice = new QLabel(m_column);
    m_notice->setObjectName(QStringLiteral("signInNotice"));
    m_notice->setWordWrap(true);
    column->addWidget(m_notice);

    // Created without a label: showModel() sets the text and the enabled state before the
    // constructor returns.
    m_submit = plainButton(QString(), m_column);
    m_submit->setObjectName(QStringLiteral("signInSubmit"));
    connect(m_submit, &QPushButton::clicked, this, [this] { m_model.submit(); });
    column->addWidget(m_submit);

    m_forgot = plainButton(tr("Forgot password?"), m_column);
    m_forgot->setObjectName(QStringLiteral("forgotPassword"));
    m_forgot->setFlat(true);
    connect(m_forgot, &QPushButton::clicked, this, [this] { m_model.sendPasswordReset(); });
    column->addWidget(m_forgot, 0, Qt::AlignHCenter);
    m_links.append(m_forgot);

    // The sheet form has no skip button, so m_skip stays null there and skipButton() returns null.
    if (!presentedModally) {
        m_skip = plainButton(tr("Continue without an account"), m_column);
        m_skip->setObjectName(QStringLiteral("continueWithoutAccount"));
        m_skip->setFlat(true);
        connect(m_skip, &QPushButton::clicked, this, [this] { m_account.setSkipped(true); });
        column->addWidget(m_skip, 0, Qt::AlignHCenter);
        m_links.append(m_skip);
    }
    column->addWidget(buildLegalFooter());
    column->addStretch(1);

    connect(&m_model, &LoginModel::changed, this, &LoginView::showModel);
    connect(&m_theme, &ThemeStore::themeChanged, this, &LoginView::applyTheme);
    // The signal tells of a change in either direction, hence the test of the current state.
    // Outside the sheet form nothing is emitted here, and leaving the screen is up to the owner.
    connect(&m_account, &AccountStore::isSignedInChanged, this, [this] {
        if (m_presentedModally && m_account.isSignedIn())
            emit dismissRequested();
    });
    applyTheme();
    showModel();
}

QWidget *LoginView::buildHeader()
{
    auto *header = new QWidget(m_column);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(8);
    m_logo = new QLabel(header);
    m_logo->setObjectName(QStringLiteral("appLogo"));
    m_logo->setFixedSize(LogoSize, LogoSize);
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    auto *title = new QLabel(tr("Vantle Agent"), header);
    QFont big = title->font();
    // Scaled from the label's own font, not set to a fixed size, so the title follows the
    // application font.
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    m_subtitle = new QLabel(header);
    m_subtitle->setObjectName(QStringLiteral("signInSubtitle"));
    layout->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    // Labels in m_dimmed get a style sheet of their own in applyTheme(), which overrides the plain
    // QLabel colour. A label added to the list after that call stays undimmed until the next theme
    // change.
    m_dimmed.append(m_subtitle);
    return header;
}

// Builds the two-segment switch. A QButtonGroup is exclusive by default, so clicking the checked
// segment again leaves it checked; the click also sets the model's mode, from which showModel()
// derives the rest of the form.
QWidget *LoginView::buildModePicker()
{
    auto *picker = new QWidget(m_column);
    auto *layout = new QHBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *group = new QButtonGroup(picker);
    m_signInMode = plainButton(tr("Sign In"), picker);
    m_signUpMode = plainButton(tr("Sign Up"), picker);
    for (QPushButton *segment : {m_signInMode, m_signUpMode}) {
        segment->setCheckable(true);
        group->addButton(segment);
        layout->addWidget(segment, 1);
    }
    m_signInMode->setObjectName(QStringLiteral("modeSignIn"));
    m_signUpMode->setObjectName(QStringLiteral("modeSignUp"));
    connect(m_signInMode, &QPushButton::clicked, this, [this] { m_model.setMode(LoginModel::Mode::signIn); });
    connect(m_signUpMode, &QPushButton::clicked, this, [this] { m_model.setMode(LoginModel::Mode::signUp); });
    return picker;
}

// Puts a field, and optionally a button after it, into a padded box that the style sheet finds by
// its object name. Both are reparented to the row, which owns them from then on; the line edits
// are created without a parent for that reason.
QWidget *LoginView::fieldRow(QWidget *field, QWidget *trailing)
{
    auto *row = new QWidget(m_column);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setObjectName(QStringLiteral("signInFieldRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    field->setParent(row);
    layout->addWidget(field, 1);
    if (trailing) {
        trailing->setParent(row);
        layout->addWidget(trailing);
    }
    m_fieldRows.append(row);
    return row;
}

QWidget *LoginView::buildFields()
{
    auto *fields = new QWidget(m_column);
    auto *layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("signInEmail"));
    m_email->setPlaceholderText(tr("Email"));
    // textEdited fires for typing but not for setText(). Code that fills the field through
    // emailField() therefore doesn't reach the model, and the same holds for both password fields.
    connect(m_email, &QLineEdit::textEdited, &m_model, &LoginModel::setEmail);
    layout->addWidget(fieldRow(m_email));

    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("signInPassword"));
    m_password->setPlaceholderText(tr("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    connect(m_password, &QLineEdit::textEdited, &m_model, &LoginModel::setPassword);
    m_eye = plainButton(QString(), m_column);
    m_eye->setObjectName(QStringLiteral("showPassword"));
    m_eye->setFlat(true);
    m_eye->setAccessibleName(tr("Show password"));
    // Flips the echo mode of the first password field; the confirmation stays masked. The icon
    // shows what the next click does, so a visible password gets the slashed eye. applyTheme()
    // repeats this choice of icon and must stay in agreement with it.
    connect(m_eye, &QPushButton::clicked, this, [this] {
        m_showPassword = !m_showPassword;
        m_password->setEchoMode(m_showPassword ? QLineEdit::Normal : QLineEdit::Password);
        const QColor dim = Color::withOpacity(Color::fromHex(m_theme.palette().plain), 0.7);
        m_eye->setIcon(
            SymbolIcons::icon(m_showPassword ? QStringLiteral("eye.slash") : QStringLiteral("eye"), dim, 16));
    });
    layout->addWidget(fieldRow(m_password, m_eye));

    m_confirm = new QLineEdit;
    m_confirm->setObjectName(QStringLiteral("signInConfirm"));
    m_confirm->setPlaceholderText(tr("Confirm password"));
    m_confirm->setEchoMode(QLineEdit::Password);
    connect(m_confirm, &QLineEdit::textEdited, &m_model, &LoginModel::setConfirm);
    // The row is kept, not just the field, so that showModel() can hide the whole box and leave no
    // empty background behind in sign-in mode.
    m_confirmRow = fieldRow(m_confirm);
    layout->addWidget(m_confirmRow);
    // The row's rounded surface serves as the border, so the native frame would draw a second one
    // inside it.
    for (QLineEdit *field : {m_email, m_password, m_confirm})
        field->setFrame(false);
    return fields;
}

QWidget *LoginView::buildLegalFooter()
{
    auto *footer = new QWidget(m_column);
    auto *layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    auto *agree = new QLabel(tr("By continuing, you agree to our"), footer);
    layout->addWidget(agree, 0, Qt::AlignHCenter);
    m_dimmed.append(agree);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *terms = plainButton(tr("Terms of Use"), footer);
    terms->setObjectName(QStringLiteral("termsOfUse"));
    auto *andLabel = new QLabel(tr("and"), footer);
    auto *privacy = plainButton(tr("Privacy Policy"), footer);
    privacy->setObjectName(QStringLiteral("privacyPolicy"));
    m_dimmed.append(andLabel);
    row->addStretch(1);
    // The casts give the braced list one element type; with a mix of button and label pointers the
    // loop would not compile.
    for (QWidget *item :
         {static_cast<QWidget *>(terms), static_cast<QWidget *>(andLabel), static_cast<QWidget *>(privacy)})
        row->addWidget(item);
    row->addStretch(1);
    layout->addLayout(row);
    for (QPushButton *link : {terms, privacy}) {
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
    }
    // openLegal() takes a plain int, so the enum value is cast here and cast back there.
    connect(terms, &QPushButton::clicked, this, [this] { openLegal(int(LegalDocument::terms)); });
    connect(privacy, &QPushButton::clicked, this, [this] { openLegal(int(LegalDocument::privacy)); });
    m_legalLinks = {terms, privacy};
    return footer;
}

// Creates a new sheet for each call. open() returns at once, so the sheet has to free itself when
// it closes.
void LoginView::openLegal(int document)
{
    auto *sheet = new LegalSheet(m_theme, LegalDocument(document), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

// Rewrites the form from the model and may run any number of times. The text of the input fields
// is not written back, so a refresh can't move the cursor or undo typing.
void LoginView::showModel()
{
    const bool signUp = m_model.mode() == LoginModel::Mode::signUp;
    // An exclusive group refuses to uncheck its checked button, so setChecked(false) on it has no
    // effect. The switch happens when the other button is checked, and after both calls the pair
    // matches the mode whichever was checked before.
    m_signInMode->setChecked(!signUp);
    m_signUpMode->setChecked(signUp);
    m_subtitle->setText(signUp ? tr("Create your account") : tr("Sign in to your account"));
    m_password->setPlaceholderText(tr("Password"));
    m_confirmRow->setVisible(signUp);
    m_forgot->setVisible(!signUp);
    // Set even while sign-up mode hides the button, so the state is already right when it
    // reappears.
    m_forgot->setEnabled(m_model.canRequestReset());
    // An absent message hides its label, so the column keeps no gap for it; the text is cleared as
    // well.
    m_error->setVisible(m_model.error().has_value());
    m_error->setText(m_model.error().value_or(QString()));
    m_notice->setVisible(m_model.notice().has_value());
    m_notice->setText(m_model.notice().value_or(QString()));
    const QString action = signUp ? tr("Create Account") : tr("Sign In");
    // While a request runs the label carries an ellipsis in place of a spinner.
    m_submit->setText(m_model.busy() ? action + QStringLiteral("…") : action);
    // Disabling the button during a request keeps a second click from starting another one.
    m_submit->setEnabled(m_model.canSubmit() && !m_model.busy());
    styleSubmit();
}

void LoginView::applyTheme()
{
    const Palette palette = m_theme.palette();
    const bool light = m_theme.theme() == AppTheme::light;
    const QColor accent = Color::fromHex(palette.accent);
    const QColor plain = Color::fromHex(palette.plain);
    const QColor dim = Color::withOpacity(plain, 0.7);
    // Id selectors outrank the type selector, so the error and notice labels keep their colours
    // despite the general QLabel rule. The flat rule matches buttons through their flat property,
    // which is why setFlat() is called on the links before this sheet is first applied. The legal
    // links match it too and take their borderless look from it, but their id rule replaces the
    // colour.
    setStyleSheet(QStringLiteral("#signInView, #signInPage { background: %1; } QLabel { color: %2; }"
                                 " #signInError { color: #ff3b30; } #signInNotice { color: %3; }"
                                 " #signInFieldRow { background: %4; border-radius: 10px; }"
                                 " #signInFieldRow QLineEdit { background: transparent; color: %2; }"
                                 " QPushButton[flat=\"true\"] { color: %5; border: none; background: transparent; }"
                                 " #termsOfUse, #privacyPolicy { color: %3; font-weight: 600; }")
                      .arg(palette.background, palette.plain, palette.accent, palette.surface, css(dim)));
    for (QLabel *label : m_dimmed)
        label->setStyleSheet(QStringLiteral("color: %1;").arg(css(dim)));
    m_logo->setPixmap(roundedLogo(accent));
    // The label owns its effect, so the glow is created on the first call and just recoloured on
    // later ones.
    auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(m_logo->graphicsEffect());
    if (!glow) {
        glow = new QGraphicsDropShadowEffect(m_logo);
        glow->setBlurRadius(24);
        glow->setOffset(0, 0);
        m_logo->setGraphicsEffect(glow);
    }
    glow->setColor(Color::withOpacity(accent, 0.2));
    m_eye->setIcon(SymbolIcons::icon(m_showPassword ? QStringLiteral("eye.slash") : QStringLiteral("eye"), dim, 16));
    styleSubmit();
    // %3 is the accent, used for the border and for the checked fill. Text on that fill is white
    // in the light theme and black otherwise, the same rule as in styleSubmit().
    const QString segment = QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: "
                                           "6px; } QPushButton:checked { background: %3; color: %4; }")
                                .arg(palette.surface, palette.plain, palette.accent,
                                     light ? QStringLiteral("white") : QStringLiteral("black"));
    m_signInMode->setStyleSheet(segment);
    m_signUpMode->setStyleSheet(segment);
}

// Filled with the accent while the input is complete, grey otherwise.
void LoginView::styleSubmit()
{
    const bool light = m_theme.theme() == AppTheme::light;
    const QColor accent = Color::fromHex(m_theme.palette().accent);
    // The fill follows the input alone and does not look at busy(), which showModel() takes into
    // account for the enabled state.
    const QColor fill = m_model.canSubmit() ? accent : Color::withOpacity(QColor(Qt::gray), 0.4);
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 12px;"
                                           " padding: 14px; font-weight: 600; }")
                                .arg(css(fill), light ? QStringLiteral("white") : QStringLiteral("black")));
}
