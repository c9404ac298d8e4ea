#pragma once

#include "voice/SpeechRecognizer.h"

#include <QThread>

// English dictation with PocketSphinx and its US English model. Decoding runs
// on a worker thread; a segment ends when the decoder hears silence after
// speech. Audio and text never leave the process.
class PocketSphinxRecognizer : public SpeechRecognizer
{
    Q_OBJECT

public:
    static QString defaultModelFolder();

    explicit PocketSphinxRecognizer(QString modelFolder = defaultModelFolder(), QObject *parent = nullptr);
    ~PocketSphinxRecognizer() override;

    bool isAvailable() const override;
    void begin(int run) override;
    void feed(int run, const QByteArray &samples) override;
    void end(int run) override;

private:
    QString m_model;
    QThread m_thread;
    class PocketSphinxDecoder *m_decoder = nullptr; // lives on the worker
};
