/*
 * Turns a legal document's markdown into a column of widgets inside a scroll area. The constructor
 * calls rebuild, and so does each theme change: it splits the document into lines, lets lineWidget
 * make one widget per line, adds the divider and the online link, and swaps the finished page in.
 * Text labels and the online link report clicks to openLink, which filters the address before
 * passing it to the opener chosen at construction. No styling is updated in place, so a new colour
 * belongs in the code that builds the page.
 */
#include "diagnostics-screen/LegalView.h"

#include "chrome/SymbolIcons.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int Padding = 20;
constexpr int LineSpacing = 9;
constexpr int SpacerHeight = 2;

// A temporary QWidget supplies the application's usual widget font, of which only size and weight
// are changed.
QFont scaledFont(double pointSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = QWidget().font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

// The system's text styles: subheadline, headline and bold title 3.
QFont subheadlineFont()
{
    return scaledFont(11.0);
}
QFont headlineFont()
{
    return scaledFont(13.0, QFont::DemiBold);
}
QFont title3Font()
{
    return scaledFont(15.0, QFont::Bold);
}

QString colorStyle(const QColor &color)
{
    return QStringLiteral("color: %1; background: transparent;").arg(color.name());
}

} // namespace

// Delegates to the other constructor with an opener that uses QDesktopServices; its result is
// dropped, as Opener returns nothing.
LegalView::LegalView(ThemeStore &theme, LegalDocument document, QWidget *parent)
    : LegalView(
        theme, document, [](const QUrl &url) { QDesktopServices::openUrl(url); }, parent)
{
}

LegalView::LegalView(ThemeStore &theme, LegalDocument document, Opener opener, QWidget *parent)
    : QScrollArea(parent)
    , m_theme(theme)
    , m_document(document)
    , m_opener(std::move(opener))
{
    setObjectName(QStringLiteral("legalView"));
    setWindowTitle(title());
    // The page follows the viewport's width, so the wrapped labels reflow when the view is
    // resized. With the horizontal bar off, anything wider than the viewport cannot be scrolled
    // to.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rebuild();
    connect(&m_theme, &ThemeStore::themeChanged, this, &LegalView::rebuild);
}

QColor LegalView::textGrey(bool darkBackground)
{
    // The light grey is unreadable on a light background: there the text
    // takes the same grey level from the dark end.
    const float level = darkBackground ? 0.85f : 0.25f;
    // Level 0.85 comes out as #d9d9d9 and 0.25 as #404040 when written into a style sheet.
    return QColor::fromRgbF(level, level, level);
}

QColor LegalView::dividerGrey()
{
    return QColor::fromRgbF(0.2f, 0.2f, 0.2f);
}

bool LegalView::openLink(const QString &link)
{
    // The check comes before the opener is touched, so a refused link has no effect beyond the
    // false result.
    if (!LegalMarkdown::isOpenableLink(link))
        return false;
    const QUrl url(link, QUrl::StrictMode);
    // True means the link was allowed: an empty opener opens nothing, yet the result is still
    // true.
    if (m_opener)
        m_opener(url);
    return true;
}

void LegalView::rebuild()
{
    const Palette palette = m_theme.palette();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("legalPage"));
    page->setAutoFillBackground(true);
    QPalette background = page->palette();
    background.setColor(QPalette::Window, Color::fromHex(palette.background));
    page->setPalette(background);
    // The scroll area takes the page's palette too, so its own Window colour matches.
    setPalette(background);

    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(Padding, Padding, Padding, Padding);
    column->setSpacing(LineSpacing);
    for (const LegalMarkdown::Line &line : LegalMarkdown::lines(Legal::markdown(m_document)))
        column->addWidget(lineWidget(line, palette));

    auto *divider = new QFrame(page);
    divider->setObjectName(QStringLiteral("legalDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(dividerGrey().name()));
    column->addSpacing(14);
    column->addWidget(divider);
    column->addSpacing(14);

    const QColor accent = Color::fromHex(palette.accent);
    auto *linkRow = new QHBoxLayout;
    linkRow->setSpacing(6);
    auto *compass = new QLabel(page);
    compass->setPixmap(SymbolIcons::pixmap(QStringLiteral("safari"), accent, 14, devicePixelRatioF()));
    linkRow->addWidget(compass);
    m_onlineLink = new QLabel(page);
    m_onlineLink->setObjectName(QStringLiteral("legalOnlineLink"));
    m_onlineLink->setTextFormat(Qt::RichText);
    // The three values go into one arg call, which replaces in a single pass. Chained calls would
    // take a sequence such as %20 in the encoded address for another placeholder.
    m_onlineLink->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">%3</a>")
                              .arg(Legal::onlineURL(m_document).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                   accent.name(), tr("View this document online")));
    m_onlineLink->setFont(subheadlineFont());
    m_onlineLink->setCursor(Qt::PointingHandCursor);
    connect(m_onlineLink, &QLabel::linkActivated, this, &LegalView::openLink);
    linkRow->addWidget(m_onlineLink);
    linkRow->addStretch(1);
    column->addLayout(linkRow);
    // Takes up the spare height when the document is shorter than the view, keeping the lines
    // together at the top.
    column->addStretch(1);

    // m_onlineLink already points to the new label here. A pointer from onlineLink() that was
    // obtained before a theme change is dangling afterwards.
    setWidget(page); // deletes the page of the previous theme
}

// The widgets are returned without a parent; adding them to the column in rebuild makes them
// children of the page, which then owns them.
QWidget *LegalView::lineWidget(const LegalMarkdown::Line &line, const Palette &palette)
{
    const QColor accent = Color::fromHex(palette.accent);
    switch (line.kind) {
    case LegalMarkdown::Kind::spacer: {
        auto *spacer = new QWidget;
        spacer->setObjectName(QStringLiteral("legalSpacer"));
        spacer->setFixedHeight(SpacerHeight);
        return spacer;
    }
    case LegalMarkdown::Kind::sectionHeading: {
        QLabel *label = textLabel(line.text, headlineFont(), accent);
        label->setObjectName(QStringLiteral("legalHeading"));
        label->setContentsMargins(0, 8, 0, 0);
        return label;
    }
    case LegalMarkdown::Kind::title: {
        QLabel *label = textLabel(line.text, title3Font(), Color::fromHex(palette.plain));
        label->setObjectName(QStringLiteral("legalTitle"));
        label->setContentsMargins(0, 6, 0, 0);
        return label;
    }
    case LegalMarkdown::Kind::bullet: {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("legalBullet"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *dot = new QLabel(QStringLiteral("•"), row);
        dot->setFont(subheadlineFont());
        dot->setStyleSheet(colorStyle(accent));
        // Aligned to the top so that the dot stays beside the first line when the bullet text
        // wraps.
        layout->addWidget(dot, 0, Qt::AlignTop);
        layout->addWidget(textLabel(line.text, subheadlineFont(), textGrey(palette.isDark)), 1);
        return row;
    }
    // Leaves the switch for the shared label code below, which also serves as the function's final
    // return.
    case LegalMarkdown::Kind::paragraph:
        break;
    }
    QLabel *label = textLabel(line.text, subheadlineFont(), textGrey(palette.isDark));
    label->setObjectName(QStringLiteral("legalParagraph"));
    return label;
}

QLabel *LegalView::textLabel(const QString &markdown, const QFont &font, const QColor &color)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setText(LegalMarkdown::inlineHTML(markdown));
    label->setWordWrap(true);
    label->setFont(font);
    label->setStyleSheet(colorStyle(color));
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Keeps QLabel from opening addresses itself, so clicks arrive as linkActivated and pass
    // through openLink's check.
    label->setOpenExternalLinks(false);
    connect(label, &QLabel::linkActivated, this, &LegalView::openLink);
    return label;
}
