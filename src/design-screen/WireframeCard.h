#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class ImageFileCache;
class SpecNode;
class SpecRenderer;
class SpecState;
class ThemeStore;
class UISpecStore;
struct WireframeScreen;

// One screen of the flow map: a rounded face with a live preview of the
// whole screen, scaled down into the card. The screen is laid out at a
// phone's width, as tall as the card's shape allows, in a frame that is
// never shown on the display; the card draws a picture of that frame,
// drawn anew whenever the frame changes. The preview takes no input; a
// click on the card is reported. The face is cheap and made at once; the
// preview, a renderer of the whole screen, only when the map asks for it
// (the card comes into or near view).
class WireframeCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 170;
    static constexpr int Height = 300;
    static constexpr qreal Radius = 18;
    static constexpr int Padding = 10;
    // The width, in points, the screen is laid out at: a phone's.
    static constexpr int ScreenWidth = 390;

    WireframeCard(const WireframeScreen &screen, SpecState &state, UISpecStore &previewStore, ThemeStore &theme,
                  ImageFileCache &images, QWidget *parent = nullptr);

    // The screen's size as laid out: the card's inner shape at the screen's width.
    static QSize screenSize();
    // Where the scaled screen is drawn in the card, and its scale.
    static QRectF screenArea();
    static qreal screenScale();

    QString screenID() const { return m_id; }
    // Null until built.
    SpecRenderer *preview() const { return m_preview; }
    bool hasPreview() const { return m_preview != nullptr; }
    // The frame the screen is laid out in, at `screenSize`; null until built.
    QWidget *screenFrame() const { return m_frame; }
    // Once; later calls keep the preview made.
    void buildPreview();
    // The open screen's card has the accent outline.
    bool isOpen() const { return m_open; }
    void setOpen(bool open);

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The frame drawn at the card's scale, when it changed since.
    const QPixmap &picture();

    ThemeStore &m_theme;
    ImageFileCache &m_images;
    QString m_id;
    QPointer<SpecNode> m_root;
    QPointer<SpecState> m_state;
    QPointer<UISpecStore> m_previewStore;
    QPointer<QWidget> m_frame;
    SpecRenderer *m_preview = nullptr;
    QPixmap m_picture;
    bool m_pictureStale = true;
    bool m_open = false;
    bool m_pressed = false;
};
