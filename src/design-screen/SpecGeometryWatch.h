#pragma once

#include <QHash>
#include <QObject>
#include <QSet>

class QWidget;
class SpecRenderer;

// Tells the rendered elements below a widget when it moves, is resized,
// shown or hidden, so that what they lay over the screen follows their
// slots. One event filter per widget, however many elements lie below it:
// a filter per element made every event of a widget high in a large or deep
// screen pass through hundreds of them.
class SpecGeometryWatch : public QObject
{
    Q_OBJECT

public:
    static void follow(QWidget *widget, SpecRenderer *renderer);
    static void unfollow(QWidget *widget, SpecRenderer *renderer);
    ~SpecGeometryWatch() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SpecGeometryWatch(QWidget *widget);
    static QHash<const QWidget *, SpecGeometryWatch *> &watches();

    QWidget *m_widget;
    QSet<SpecRenderer *> m_followers;
};
