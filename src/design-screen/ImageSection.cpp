/*
 * Builds the inspector section for a node that shows either an imported photo or a symbol. The
 * node's properties decide which rows appear, and a short string computed from them tells the form
 * which variant it is showing. The photo block offers choosing, replacing and removing; choosing
 * opens a file dialog whose result goes to the importer, and removing only deletes the property.
 * None of the functions keeps state, so what is on screen is read from the node at the time the
 * rows are built.
 */
#include "design-screen/ImageSection.h"

#include "design-screen/DesignPhotoImport.h"
#include "design-screen/IconField.h"
#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorFields.h"
#include "design-screen/InspectorForm.h"
#include "design-screen/InspectorRows.h"
#include "design-screen/SpecContentViews.h"
#include "design-screen/SpecSymbols.h"
#include "design-screen/SpecTextFonts.h"
#include "design/SpecNode.h"
#include "images/ImageFileCache.h"
#include "theme/Color.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString assetPathKey = QString::fromLatin1(DesignPhotoImport::AssetPathKey);

// Names the variant of the form for a set of properties. Without the key it is "symbol", with the
// path "a.png" it is "photo:a.png", and with a value that is no string it is plain "photo".
// Because the path is part of the result, replacing one photo by another changes it too.
QString photoForm(const QJsonObject &props)
{
    if (!props.contains(assetPathKey))
        return QStringLiteral("symbol");
    const QJsonValue path = props.value(assetPathKey);
    return path.isString() ? QStringLiteral("photo:") + path.toString() : QStringLiteral("photo");
}

// Draws the image centred into a square with rounded corners. The image must not be null, which
// the caller checks first.
QPixmap roundedThumbnail(const QImage &image, int side, qreal ratio)
{
    // The canvas has side times ratio device pixels, and with the ratio set on it all drawing
    // below uses logical units from 0 to side.
    QPixmap canvas(QSize(side, side) * ratio);
    canvas.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, and the corners outside the clip are never painted, so
    // they have to be cleared here.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 6, 6);
    painter.setClipPath(clip);
    // Fill the square, keep the aspect, cut what overflows.
    const QSizeF filled = QSizeF(image.size()).scaled(side, side, Qt::KeepAspectRatioByExpanding);
    // An image of 400 x 200 for side 40 is scaled to 80 x 40 and drawn at x = (40 - 80) / 2 = -20,
    // so 20 units are cut off on the left and on the right.
    painter.drawImage(
        QRectF((side - filled.width()) / 2, (side - filled.height()) / 2, filled.width(), filled.height()), image);
    return canvas;
}

} // namespace

// The row builder captures rows and images by reference and is handed to the form, so both have to
// live as long as the section does.
QWidget *ImageSection::build(const InspectorRows &rows, ImageFileCache &images)
{
    const InspectorBindings &bindings = rows.bindings();
    auto *section = new InspectorForm(
        bindings.node(), photoForm,
        [&rows, &bindings, &images](QVBoxLayout *column, QWidget *) {
            // Tests for the presence of the key, as photoForm() does, so the rows agree with the
            // name of the variant. A missing node counts as having no photo.
            const bool photo = bindings.node() && bindings.node()->props().contains(assetPathKey);
            column->addWidget(customPhotoBlock(rows, images));
            if (!photo) {
                column->addWidget(IconField::build(rows, QStringLiteral("Icon"), QStringLiteral("systemName")));
                column->addWidget(rows.colorRow(QStringLiteral("Color"), QStringLiteral("color")));
            }
            // The size row belongs to both variants, with 22 as the value for a node that stores
            // none and a range from 8 to 96.
            column->addWidget(
                rows.sliderRow(QStringLiteral("Size"), bindings.numberBinding(QStringLiteral("size"), 22), 8, 96));
            if (photo)
                column->addWidget(rows.sliderRow(QStringLiteral("Corner radius"),
                                                 bindings.numberBinding(QStringLiteral("corner"), 0), 0, 48));
        },
        12);
    section->setObjectName(QStringLiteral("imageSection"));
    return section;
}

// Returns a label with either the photo or a placeholder symbol. The placeholder covers an empty
// path, a path that projectAssetPath() does not resolve, and a file that yields no image. The
// "showsPhoto" property tells the two outcomes apart.
QWidget *ImageSection::thumbnail(const InspectorRows &rows, ImageFileCache &images, const QString &assetPath)
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("photoThumbnail"));
    label->setFixedSize(ThumbnailSide, ThumbnailSide);
    label->setAlignment(Qt::AlignCenter);
    // Only a file that, links followed, lies inside the project, as the canvas draws it.
    const auto file = assetPath.isEmpty() ? std::nullopt : SpecContentViews::projectAssetPath(assetPath);
    // A null image stands for every kind of failure, so the single check below is enough.
    const QImage image = file ? images.image(QUrl::fromLocalFile(*file)) : QImage();
    if (!image.isNull()) {
        label->setPixmap(roundedThumbnail(image, ThumbnailSide, label->devicePixelRatioF()));
        label->setProperty("showsPhoto", true);
        return label;
    }
    label->setProperty("showsPhoto", false);
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;")
                             .arg(InspectorFields::css(Color::withOpacity(rows.plain(), 0.08))));
    label->setPixmap(SpecSymbols::pixmap(QStringLiteral("photo"), rows.secondary(), 14, label->devicePixelRatioF()));
    return label;
}

QWidget *ImageSection::customPhotoBlock(const InspectorRows &rows, ImageFileCache &images)
{
    const InspectorBindings &bindings = rows.bindings();
    // Without a node the value is a null QJsonValue, which is no string, so the block takes its
    // form without a photo.
    const QJsonValue stored = bindings.node() ? bindings.node()->props().value(assetPathKey) : QJsonValue();
    const bool hasPhoto = stored.isString();

    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("customPhotoBlock"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(rows.caption(QString::fromUtf8(CustomPhotoCaption), block));

    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    // The empty string leads thumbnail() straight to the placeholder, without a look at the file
    // system.
    line->addWidget(thumbnail(rows, images, hasPhoto ? stored.toString() : QString()));
    auto *choose = new QPushButton(QString::fromUtf8(hasPhoto ? ReplaceText : ChoosePhotoText), block);
    choose->setObjectName(QStringLiteral("choosePhoto"));
    choose->setAutoDefault(false);
    choose->setFont(SpecTextFonts::font(SpecTextStyle::caption, SpecFontWeight::bold));
    choose->setStyleSheet(QStringLiteral("color: %1;").arg(InspectorFields::css(QColor(0, 122, 255))));
    // The handler uses rows when the button is clicked, long after this function has returned, so
    // the object behind the reference must outlive the block.
    QObject::connect(choose, &QPushButton::clicked, block, [&rows, block] { choosePhoto(rows, block); });
    line->addWidget(choose);
    if (hasPhoto) {
        auto *remove = new QPushButton(QString::fromUtf8(RemoveText), block);
        remove->setObjectName(QStringLiteral("removePhoto"));
        remove->setAutoDefault(false);
        remove->setFlat(true);
        remove->setFont(SpecTextFonts::font(SpecTextStyle::caption));
        remove->setStyleSheet(QStringLiteral("color: %1;").arg(InspectorFields::css(QColor(255, 59, 48))));
        // Only the key goes: the picture stays in the project.
        QObject::connect(remove, &QPushButton::clicked, block, [&bindings] { bindings.remove(assetPathKey); });
        line->addWidget(remove);
    }
    line->addStretch(1);
    column->addLayout(line);
    // The hint points to the symbol row that build() places under this block, and it is left out
    // once a photo is stored.
    if (!hasPhoto)
        column->addWidget(InspectorFields::help(QString::fromUtf8(HintText)));
    return block;
}

QString ImageSection::imageFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    // HEIC and HEIF are offered even where Qt has no reader for them, and the check avoids listing
    // a pattern twice.
    for (const char *heif : {"heic", "heif"})
        if (!patterns.contains(QStringLiteral("*.") + QLatin1String(heif)))
            patterns.append(QStringLiteral("*.") + QLatin1String(heif));
    return QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

// Returns as soon as the dialog is shown; the import starts later, when a file has been chosen.
// Cancelling sends no fileSelected, so the node then stays as it is.
void ImageSection::choosePhoto(const InspectorRows &rows, QWidget *over)
{
    // The dialog belongs to the window and not to the section, so a rebuild of the inspector does
    // not close it.
    auto *picker = new QFileDialog(over->window(), QStringLiteral("Choose Photo"));
    picker->setObjectName(QStringLiteral("photoPicker"));
    picker->setOption(QFileDialog::DontUseNativeDialog);
    picker->setFileMode(QFileDialog::ExistingFile);
    picker->setNameFilter(imageFilter());
    picker->setWindowModality(Qt::WindowModal);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // The import keeps the node it started for and the shared store, not this section.
    const QPointer<SpecNode> node = rows.bindings().node();
    UISpecStore *store = &rows.bindings().store();
    // The dialog itself is the context object, so the connection ends with it and does not depend
    // on the button that opened it.
    QObject::connect(picker, &QFileDialog::fileSelected, picker, [node, store](const QString &file) {
        auto import = DesignPhotoImport::run(file, node, store);
        Q_UNUSED(import);
    });
    picker->open();
}
