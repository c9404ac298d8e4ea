#pragma once

#include <QLabel>

// A one-line label that cuts its text to its width, at the side asked for.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text, Qt::TextElideMode mode);
    QString fullText() const { return m_text; }
    Qt::TextElideMode elideMode() const { return m_mode; }

    // The whole text's size: a layout with room gives it all of it back.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateShown();

    QString m_text;
    Qt::TextElideMode m_mode = Qt::ElideRight;
};
