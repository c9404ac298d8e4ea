#pragma once

#include <QObject>
#include <QTimer>

// The single-shot wait that ends an edit burst: started again by every edit,
// it fires once the edits have paused for the interval. A child of the store
// it serves, so it never fires for a store that is gone. Tests end the wait
// at once with `expireNow` instead of waiting it out.
class EditBurstTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMilliseconds = 800;

    explicit EditBurstTimer(QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }
    // Fires now when a wait is pending; does nothing otherwise.
    void expireNow();

signals:
    void expired();

private:
    QTimer m_timer;
};
