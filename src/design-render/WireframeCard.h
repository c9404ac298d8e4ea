#pragma once

#include <QWidget>

class SpecRenderer;
class SpecState;
class UISpecStore;
struct WireframeScreen;

// One screen of the flow map: a rounded face with a live preview of the
// screen laid out at the card's width and cut off at its bottom. The
// preview takes no input; a click on the card is reported.
class WireframeCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 170;
    static constexpr int Height = 300;
    static constexpr qreal Radius = 18;

    WireframeCard(const WireframeScreen &screen, SpecState &state, UISpecStore &previewStore, QWidget *parent = nullptr);

    QString screenID() const { return m_id; }
    SpecRenderer *preview() const { return m_preview; }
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
    QString m_id;
    SpecRenderer *m_preview;
    bool m_open = false;
    bool m_pressed = false;
};
