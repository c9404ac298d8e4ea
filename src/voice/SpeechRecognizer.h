#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Turns dictation audio into text on this computer. Each run has a number;
// results name the run they belong to, so a late result of an ended run can
// be told apart. A result is the segment's text so far; a final one ends the
// segment, and the next segment starts by itself.
class SpeechRecognizer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isAvailable() const = 0;
    virtual void begin(int run) = 0;
    virtual void feed(int run, const QByteArray &samples) = 0;
    virtual void end(int run) = 0;

signals:
    void result(int run, const QString &text, bool isFinal);
    void error(int run);
};
