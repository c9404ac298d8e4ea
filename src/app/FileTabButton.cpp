/*
 * Builds one tab as a row of labels and a close button, and reports presses by the tab's id
 * without changing any state itself. The owner sets the folder hint and the look from outside; the
 * look supplies the icons and colours, and painting reads only the active flag and fill kept from
 * it. The symbol and close glyph have no image until the look is first set, so a new tab needs
 * that call.
 */
#include "app/FileTabButton.h"

#include "chrome/SymbolIcons.h"
#include "core/DisplayName.h"
#include "theme/Color.h"
#include "workspace/FileViewKind.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

constexpr double ActiveFillOpacity = 0.18;
constexpr double InactiveOpacity = 0.6;
// The folder reads as a note to the name.
constexpr double FolderOpacity = 0.6;
constexpr double CornerRadius = 6.0;

} // namespace

FileTabButton::FileTabButton(const QUuid &id, const QUrl &url, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_iconName(fileTabIcon(url.toLocalFile()))
{
    setObjectName(QStringLiteral("fileTab"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("fileTabSymbol"));
    m_symbol->setProperty("symbol", m_iconName);
    row->addWidget(m_symbol);
    m_name = new QLabel(DisplayName::shown(url.fileName()), this);
    m_name->setObjectName(QStringLiteral("fileTabName"));
    QFont caption = m_name->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_name->setFont(caption);
    row->addWidget(m_name);
    m_folder = new QLabel(this);
    m_folder->setObjectName(QStringLiteral("fileTabFolder"));
    m_folder->setFont(caption);
    // Keeps a folder name that resembles markup from being rendered as rich text.
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->hide();
    row->addWidget(m_folder);
    setToolTip(DisplayName::shown(url.isLocalFile() ? url.toLocalFile() : url.toString()));
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("fileTabClose"));
    m_close->setAutoRaise(true);
    m_close->setToolTip(tr("Close"));
    m_close->setIconSize(QSize(9, 9));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    // Emitted from inside the button's own click, so a receiver that removes the tab must put off
    // deleting it, as the strip does with deleteLater.
    connect(m_close, &QToolButton::clicked, this, [this] { emit closeRequested(m_id); });
    row->addWidget(m_close);
}

QString FileTabButton::title() const
{
    return m_name->text();
}

void FileTabButton::setFolderHint(const QString &folder)
{
    m_folderHint = folder;
    m_folder->setText(QStringLiteral("\u2014 ") + DisplayName::shown(folder));
    // Visibility follows the folder, not the label's text, which holds the dash even when the
    // folder is empty.
    m_folder->setVisible(!folder.isEmpty());
}

// Must be called again when the palette or the active tab changes, since the icons are drawn in
// the text colour of that moment.
void FileTabButton::setLook(bool active, const QString &plain, const QString &accent)
{
    m_active = active;
    QColor text = Color::fromHex(plain);
    if (!active)
        text.setAlphaF(InactiveOpacity);
    m_fill = Color::fromHex(accent);
    m_fill.setAlphaF(ActiveFillOpacity);
    const int symbolSize = m_name->fontMetrics().height();
    m_symbol->setPixmap(SymbolIcons::pixmap(m_iconName, text, symbolSize, devicePixelRatioF()));
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(text.name(QColor::HexArgb)));
    QColor folder = text;
    // The folder's opacity multiplies the name's: 0.6 on an active tab, 0.6 × 0.6 = 0.36 on an
    // inactive one.
    folder.setAlphaF(text.alphaF() * FolderOpacity);
    m_folder->setStyleSheet(QStringLiteral("color: %1;").arg(folder.name(QColor::HexArgb)));
    m_close->setIcon(SymbolIcons::icon(QStringLiteral("xmark"), text, 9));
    // The fill and active flag take effect only in paintEvent, so a repaint is requested here.
    update();
}

void FileTabButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit selected(m_id);
    // Other buttons select nothing, but their press is accepted too and so does not pass on to the
    // parent widget.
    event->accept();
}

void FileTabButton::paintEvent(QPaintEvent *)
{
    if (!m_active)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
    painter.fillPath(shape, m_fill);
}
