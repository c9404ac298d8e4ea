#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a desktop logout, Ctrl+C in a terminal,
// a closed terminal) into an ordinary quit of the application, so that the
// program ends as it does from its menu: a quit, not a crash. The signal
// handler only writes a byte into a socket pair; the quit happens on the
// window's thread when the event loop reads it.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the socket pair or a handler could not be set up; the
    // signals then end the program as before.
    bool isListening() const { return m_notifier != nullptr; }

signals:
    void quitRequested(int signal);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
