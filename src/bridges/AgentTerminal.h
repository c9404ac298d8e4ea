#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// What the terminal agent bridge needs of a terminal: whether it has a shell
// process, typing into it, and its displayed rows. Lives on the window's thread.
class AgentTerminal : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // False when no shell process was ever made for this terminal.
    virtual bool hasProcess() const = 0;
    // Bytes for the shell; dropped while the shell is not running.
    virtual void sendToProcess(const QByteArray &bytes) = 0;
    virtual int rowCount() const = 0;
    // The displayed row's characters, trailing blanks removed.
    virtual QString rowText(int row) const = 0;
};
