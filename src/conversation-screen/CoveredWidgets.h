#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// The widgets an opaque overlay stands over whole. While it stands still over
// one (shown, not on its way in or out), that one takes no repaints: a change
// beneath, such as a line that grows the live box and shrinks the transcript
// above it, would repaint the overlay over all the ground it moved, for
// nothing anyone sees. It repaints once when the overlay moves off or goes.
// Only repaints stop: the widgets stay shown and keep their state.
class CoveredWidgets : public QObject
{
    Q_OBJECT

public:
    // `cover` and each of `beneath` share a parent; `cover` stands above them.
    CoveredWidgets(QWidget *cover, const QList<QWidget *> &beneath, QObject *parent = nullptr);

    // Whether `widget` waits under the cover now.
    bool isPaused(const QWidget *widget) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool covers(const QWidget *widget) const;
    void sync();

    QPointer<QWidget> m_cover;
    QList<QPointer<QWidget>> m_beneath;
    QList<QPointer<QWidget>> m_paused;
    bool m_pauseQueued = false;
};
