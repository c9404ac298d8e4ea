/*
 * Builds one row for a registry server and keeps its badge colours and link text in step with the
 * palette and the width. The constructor copies the server, creates labels only for data that is
 * present, and ends in paintBadges, which styles the badges and goes on to showSource for the
 * link. Later palette changes take that same path, while a resize needs showSource alone. Mouse
 * and keyboard both lead to the chosen signal, which hands out the row's own copy of the server.
 */
#include "mcp-screen/MCPBrowseRow.h"

#include "chrome/RowInput.h"
#include "chrome/SettingsFormSection.h"
#include "core/OneLineText.h"
#include "mcp/MCPBrowseModel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// A registry name longer than this is cut in its middle.
constexpr qsizetype MaxNameChars = 120;

QFont browseRowFont(const QWidget *widget, double scale)
{
    // Needs a font sized in points, since pointSizeF() is -1 for one sized in pixels. A 10 pt font
    // at scale 0.78 gives 7.8 pt.
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

} // namespace

MCPBrowseRow::MCPBrowseRow(const MCPRegistryServer &server, QWidget *parent)
    : QFrame(parent)
    , m_server(server)
{
    setObjectName(QStringLiteral("mcpBrowseRow"));
    // Without a focus policy the row would get no key presses, and keyPressEvent could not choose
    // it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 14, 8);
    column->setSpacing(3);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    m_name = new QLabel(OneLineText::shown(server.displayName(), MaxNameChars), this);
    m_name->setObjectName(QStringLiteral("serverName"));
    m_name->setTextFormat(Qt::PlainText);
    first->addWidget(m_name);
    // A missing list and an empty one both mean no badge, and a server with both remotes and
    // packages gets both. The invalid QColor() marks a badge that takes its colour from the theme.
    if (server.remotes && !server.remotes->isEmpty())
        first->addWidget(addBadge(QStringLiteral("remote"), QColor()));
    if (server.packages && !server.packages->isEmpty())
        first->addWidget(addBadge(QStringLiteral("stdio"), QColor()));
    if (server.registryStatus == QLatin1String("deprecated"))
        first->addWidget(addBadge(QStringLiteral("deprecated"), QColor(0xFF, 0x95, 0x00)));
    first->addStretch(1);
    column->addLayout(first);

    if (server.description && !server.description->isEmpty()) {
        m_description = SettingsFormSection::secondaryLabel(*server.description, 0.85, this);
        m_description->setObjectName(QStringLiteral("serverDescription"));
        m_description->setTextFormat(Qt::PlainText);
        // Two lines at most.
        m_description->setMaximumHeight(2 * m_description->fontMetrics().lineSpacing());
        column->addWidget(m_description);
    }
    if (server.repository) {
        m_source = new QLabel(this);
        m_source->setObjectName(QStringLiteral("viewSource"));
        m_source->setFont(browseRowFont(this, 0.78));
        m_source->setTextFormat(Qt::RichText);
        m_source->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        m_source->setMinimumWidth(40);
        // The link's text is fitted to the width the layout gives, not the other way round.
        // Ignored keeps a long address from widening the row, and the minimum of 40 keeps the
        // label from vanishing.
        m_source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Only web addresses leave the program; anything else is not opened.
        connect(m_source, &QLabel::linkActivated, this, [](const QString &link) {
            const QUrl url(link);
            if (MCPBrowseModel::mayOpen(url))
                QDesktopServices::openUrl(url);
        });
        column->addWidget(m_source);
    }
    // Comes last because it works on the finished badges and also fills in the link, whose label
    // has no text until then.
    paintBadges();
}

QString MCPBrowseRow::nameText() const
{
    return m_name->text();
}

QStringList MCPBrowseRow::badgeTexts() const
{
    QStringList texts;
    for (const QLabel *badge : m_badges)
        texts << badge->text();
    return texts;
}

// Appends to m_badges and m_badgeColours together; paintBadges pairs the two lists by index, so
// they must keep the same length and order.
QLabel *MCPBrowseRow::addBadge(const QString &text, const QColor &colour)
{
    auto *badge = new QLabel(text, this);
    badge->setObjectName(text + QStringLiteral("Badge"));
    badge->setFont(browseRowFont(this, 0.78));
    m_badges << badge;
    m_badgeColours << colour;
    return badge;
}

void MCPBrowseRow::paintBadges()
{
    for (qsizetype i = 0; i < m_badges.size(); ++i) {
        // A badge without a colour of its own follows the theme's secondary text.
        const QColor colour
            = m_badgeColours.at(i).isValid() ? m_badgeColours.at(i) : palette().color(QPalette::PlaceholderText);
        // The text keeps the colour's alpha, while the background takes only red, green and blue
        // at a fixed 0.15. For the deprecated badge this gives #ffff9500 on rgba(255, 149, 0,
        // 0.15).
        m_badges.at(i)->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 0.15); padding: 1px 5px;"
                           " border-radius: 4px; }")
                .arg(colour.name(QColor::HexArgb))
                .arg(colour.red())
                .arg(colour.green())
                .arg(colour.blue()));
    }
    showSource();
}

QString MCPBrowseRow::sourceText() const
{
    return m_server.repository ? tr("View source: ") + m_server.repository->url : QString();
}

QUrl MCPBrowseRow::sourceTarget() const
{
    return m_server.repository ? MCPBrowseModel::sourceURL(*m_server.repository) : QUrl();
}

// Starts from the full sourceText() each time, so characters lost in a narrow row return when it
// widens. m_source exists only when the server has a repository, which makes the dereference below
// the check valid.
void MCPBrowseRow::showSource()
{
    if (!m_source)
        return;
    const QString url = m_server.repository->url;
    const QString text = sourceText();
    const int width = m_source->width();
    const QString shown = width > 20 ? m_source->fontMetrics().elidedText(text, Qt::ElideMiddle, width) : text;
    const QString href = sourceTarget().toString(QUrl::FullyEncoded);
    // The text is shortened before it is escaped, so the cut can't fall inside an entity such as
    // &amp;. One arg() call fills all three places in a single pass, so a %20 in the address isn't
    // taken for a place marker.
    m_source->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">%3</a>")
                          .arg(href.toHtmlEscaped(), palette().color(QPalette::Link).name(), shown.toHtmlEscaped()));
    m_source->setToolTip(url);
}

void MCPBrowseRow::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    showSource();
}

void MCPBrowseRow::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The colours are written into style sheets and HTML as fixed values, so they don't follow a
    // new palette until they are written again.
    if (event->type() == QEvent::PaletteChange)
        paintBadges();
}

void MCPBrowseRow::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (RowInput::isClick(*this, *event))
        emit chosen(m_server);
}

void MCPBrowseRow::keyPressEvent(QKeyEvent *event)
{
    // A key that RowInput doesn't take goes to the base class, so it can still reach the parent
    // widgets.
    if (!RowInput::keyPressed(*event, [this] { emit chosen(m_server); }))
        QFrame::keyPressEvent(event);
}
