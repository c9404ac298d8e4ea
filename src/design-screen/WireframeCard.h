#pragma once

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
// screen laid out at the card's width and cut off at its bottom. The
// preview takes no input; a click on the card is reported. The face is
// cheap and made at once; the preview, a renderer of the whole screen, only
// when the map asks for it (the card comes into or near view).
class WireframeCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 170;
    static constexpr int Height = 300;
    static constexpr qreal Radius = 18;

    WireframeCard(const WireframeScreen &screen, SpecState &state, UISpecStore &previewStore, ThemeStore &theme,
                  ImageFileCache &images, QWidget *parent = nullptr);

    QString screenID() const { return m_id; }
    // Null until built.
    SpecRenderer *preview() const { return m_preview; }
    bool hasPreview() const { return m_preview != nullptr; }
    // Once; later calls keep the preview made.
    void buildPreview();
    // The open screen's card has the accent outline.
    bool isOpen() const { return m_open; }
    void setOpen(bool open);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ThemeStore &m_theme;
    ImageFileCache &m_images;
    QString m_id;
    QPointer<SpecNode> m_root;
    QPointer<SpecState> m_state;
    QPointer<UISpecStore> m_previewStore;
    QWidget *m_clip;
    SpecRenderer *m_preview = nullptr;
    bool m_open = false;
    bool m_pressed = false;
};
