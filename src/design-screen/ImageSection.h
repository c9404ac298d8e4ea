#pragma once

#include <QString>

class ImageFileCache;
class InspectorRows;
class QWidget;

// The section of "image" and "icon" nodes: a custom photo imported into the
// project, or else a symbol with its colour; then the size, and for a photo
// its corner radius. The form follows whether the node has an "assetPath".
class ImageSection
{
public:
    static constexpr auto CustomPhotoCaption = "Custom photo";
    static constexpr auto ChoosePhotoText = "Choose Photo";
    static constexpr auto ReplaceText = "Replace";
    static constexpr auto RemoveText = "Remove";
    static constexpr auto HintText = "Or pick a symbol below.";
    static constexpr int ThumbnailSide = 40;

    // The photo's thumbnail comes from `images`.
    static QWidget *build(const InspectorRows &rows, ImageFileCache &images);
    // The caption, the thumbnail with its buttons, and the hint.
    static QWidget *customPhotoBlock(const InspectorRows &rows, ImageFileCache &images);
    // Asks for a picture and imports it for the node (window-modal).
    static void choosePhoto(const InspectorRows &rows, QWidget *over);
    // The file filter of the photo picker.
    static QString imageFilter();

private:
    static QWidget *thumbnail(const InspectorRows &rows, ImageFileCache &images, const QString &assetPath);
};
