#pragma once

#include <QAbstractButton>

#include <functional>

class QLabel;

// One choice of the face row: a still 46-point face over the style's name,
// on a rounded accent highlight when it is the current face. Clicking runs
// `choose`.
class FaceTile : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int FaceSize = 46;
    static constexpr int Padding = 6;
    static constexpr int Spacing = 5;
    static constexpr double CornerRadius = 10;

    FaceTile(const QString &style, bool picked, std::function<void()> choose, QWidget *parent = nullptr);

    QString style() const { return m_style; }
    bool isPicked() const { return m_picked; }
    void setPicked(bool picked);
    QWidget *face() const { return m_face; }
    QLabel *nameLabel() const { return m_name; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_style;
    bool m_picked;
    QWidget *m_face;
    QLabel *m_name;
};
