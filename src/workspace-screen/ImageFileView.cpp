#include "workspace-screen/ImageFileView.h"

#include "images/HeifPicture.h"

#include "chrome/SheetChrome.h"
#include "chrome/SymbolIcons.h"
#include "chrome/WindowControls.h"
#include "core/DisplayName.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "workspace-screen/ImagePictureView.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QImage decodePicture(const QString &path)
{
    return HeifPicture::readFile(path);
}

QColor imageSecondary(const Palette &palette)
{
    QColor color = Color::fromHex(palette.plain);
    color.setAlphaF(0.6f);
    return color;
}

QWidget *failureState(QWidget *parent)
{
    auto *failure = new QWidget(parent);
    failure->setObjectName(QStringLiteral("imageFailure"));
    auto *layout = new QVBoxLayout(failure);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto *symbol = new QLabel(failure);
    symbol->setObjectName(QStringLiteral("imageFailureSymbol"));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto *text = new QLabel(ImageFileView::tr("Can't display this image."), failure);
    text->setObjectName(QStringLiteral("imageFailureText"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    return failure;
}

} // namespace

ImageFileView::ImageFileView(ThemeStore &theme, const QString &path, bool embedded, Action dismiss, ShareAction share,
                             QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_path(path)
    , m_embedded(embedded)
    , m_dismiss(std::move(dismiss))
    , m_share(std::move(share))
{
    setObjectName(QStringLiteral("imageFileView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("imageToolbar"));
    m_toolbar->setAutoFillBackground(true);
    buildToolbar(m_toolbar);
    layout->addWidget(m_toolbar);

    m_content = new QStackedWidget;
    auto *spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("imageLoading"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(120);
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_content->addWidget(loading);
    Action close = embedded ? Action() : Action([this] { dismissViewer(); });
    m_chrome = new SheetChrome(m_content, DisplayName::shown(QFileInfo(path).fileName()), close, theme, this);
    layout->addWidget(m_chrome, 1);
    buildCapsule();
    m_content->installEventFilter(this);

    connect(&m_decode, &QFutureWatcher<QImage>::finished, this, &ImageFileView::decodeFinished);
    m_decode.setFuture(QtConcurrent::run(decodePicture, path));
    connect(&theme, &ThemeStore::appearanceChanged, this, &ImageFileView::applyTheme);
    applyTheme();
}

ImageFileView::~ImageFileView()
{
    // The decode may still run; its result has no one left to show it.
    m_decode.disconnect(this);
}

void ImageFileView::buildToolbar(QWidget *bar)
{
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    m_controls = new WindowControls([this] { dismissViewer(); }, {}, {}, SheetChrome::ControlsSize,
                                    SheetChrome::ControlsGap, bar);
    row->addWidget(m_controls);
    row->addStretch(1);
    m_toolbarShare = new QToolButton(bar);
    m_toolbarShare->setObjectName(QStringLiteral("imageToolbarShare"));
    m_toolbarShare->setAutoRaise(true);
    m_toolbarShare->setToolTip(tr("Share"));
    m_toolbarShare->setEnabled(false); // until the file has been decoded
    connect(m_toolbarShare, &QToolButton::clicked, this, &ImageFileView::share);
    row->addWidget(m_toolbarShare);
}

void ImageFileView::buildCapsule()
{
    m_capsule = new QWidget(this);
    m_capsule->setObjectName(QStringLiteral("imageShareCapsule"));
    m_capsule->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(m_capsule);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(16);
    m_capsuleShare = new QToolButton(m_capsule);
    m_capsuleShare->setObjectName(QStringLiteral("imageCapsuleShare"));
    m_capsuleShare->setAutoRaise(true);
    m_capsuleShare->setToolTip(tr("Share"));
    m_capsuleShare->setIconSize(QSize(15, 15));
    connect(m_capsuleShare, &QToolButton::clicked, this, &ImageFileView::share);
    row->addWidget(m_capsuleShare);
    m_capsule->raise();
}

void ImageFileView::decodeFinished()
{
    const QImage image = m_decode.result();
    if (image.isNull()) {
        showFailure();
    } else {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("imageScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        m_picture = new ImagePictureView(image);
        scroll->setWidget(m_picture);
        m_content->addWidget(scroll);
        m_content->setCurrentWidget(scroll);
        m_state = State::picture;
        m_toolbarShare->setEnabled(true);
    }
    applyTheme();
    emit loaded();
}

void ImageFileView::showFailure()
{
    QWidget *failure = failureState(m_content);
    m_content->addWidget(failure);
    m_content->setCurrentWidget(failure);
    m_state = State::failure;
    m_toolbarShare->setEnabled(false);
}

void ImageFileView::applyTheme()
{
    const Palette palette = m_theme.palette();
    const QColor background = Color::fromHex(palette.background);
    const QColor secondary = imageSecondary(palette);
    const QString backgroundName = background.name();
    m_content->setStyleSheet(QStringLiteral("QStackedWidget, QScrollArea, QScrollArea > QWidget > QWidget "
                                            "{ background: %1; }")
                                 .arg(backgroundName));
    m_toolbar->setStyleSheet(QStringLiteral("#imageToolbar { background: %1; }").arg(palette.surface));
    m_toolbarShare->setIcon(SymbolIcons::icon(QStringLiteral("square.and.arrow.up"), Color::fromHex(palette.accent)));
    m_capsuleShare->setIcon(SymbolIcons::icon(QStringLiteral("square.and.arrow.up"), secondary, 15));
    QColor material = Color::fromHex(palette.surface);
    material.setAlphaF(0.85f);
    m_capsule->setStyleSheet(QStringLiteral("#imageShareCapsule { background: %1; border-radius: %2px; }")
                                 .arg(material.name(QColor::HexArgb))
                                 .arg(m_capsule->sizeHint().height() / 2));
    if (m_picture)
        m_picture->setBackground(background);
    if (auto *symbol = findChild<QLabel *>(QStringLiteral("imageFailureSymbol")))
        symbol->setPixmap(
            SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle"), secondary, 34, devicePixelRatioF()));
    if (auto *text = findChild<QLabel *>(QStringLiteral("imageFailureText")))
        text->setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name(QColor::HexArgb)));
}

void ImageFileView::share()
{
    if (m_share) {
        m_share(m_path, qobject_cast<QWidget *>(sender()));
        return;
    }
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("imageShareMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString path = m_path;
    menu->addAction(tr("Copy"), menu, [path] {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        data->setText(path);
        QApplication::clipboard()->setMimeData(data);
    });
    menu->addAction(tr("Open in Default App"), menu, [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    auto *anchor = qobject_cast<QWidget *>(sender());
    menu->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
}

void ImageFileView::dismissViewer()
{
    if (m_dismiss) {
        m_dismiss();
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->reject();
    else
        window()->close();
}

void ImageFileView::placeCapsule()
{
    // Over the picture's corner, clear of the toolbar's own share button.
    m_capsule->adjustSize();
    const QPoint corner = m_content->mapTo(this, QPoint(m_content->width(), 0));
    m_capsule->move(corner.x() - m_capsule->width() - ShareCapsuleMargin, corner.y() + ShareCapsuleMargin);
    m_capsule->raise();
}

bool ImageFileView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeCapsule();
    return QWidget::eventFilter(watched, event);
}

void ImageFileView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCapsule();
}

void ImageFileView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Its size is known for sure only once its style has been applied.
    placeCapsule();
}

QSize ImageFileView::sizeHint() const
{
    return m_embedded ? QWidget::sizeHint() : QSize(720, 560);
}

QSize ImageFileView::minimumSizeHint() const
{
    return m_embedded ? QSize(0, 0) : QSize(480, 360);
}
