#pragma once

#include "config/Provider.h"

#include <QHash>
#include <QObject>
#include <QString>

// The keys of the settings as the window shows them: every provider's API key,
// the decision-model key and the GitHub token of the active account scope, as last read from
// the secret store. The keychain may take seconds to answer, so every read
// runs on worker threads and the window's thread only ever sees the last
// answer: views read from here and redraw on changed(). Before the first
// answer for the active scope every key reads as empty and isKnown() is false.
class ProviderKeys : public QObject
{
    Q_OBJECT

public:
    explicit ProviderKeys(QObject *parent = nullptr);
    ~ProviderKeys() override;

    // Reads every key again; changed() when the answer is in. A later call
    // wins over an answer still on its way.
    void refresh();
    // refresh() unless an answer for the active scope is in or on its way.
    void ensureRead();

    // Whether the keys below are an answer for the active scope.
    bool isKnown() const;
    // Whether a read is on its way, whose answer will replace the keys below.
    bool isReading() const { return !m_readingScope.isEmpty(); }
    // The stored key; empty when none is stored or before the answer.
    QString key(Provider provider) const;
    bool hasKey(Provider provider) const { return !key(provider).isEmpty(); }
    QString uxoKey() const;
    QString githubToken() const;
    // How many of `providers` have a stored key.
    int savedCount(const QList<Provider> &providers) const;

signals:
    void changed();

private:
    struct Answer
    {
        QString scope;
        QHash<QString, QString> keys; // by secret name
    };
    void take(quint64 generation, Answer answer);
    QString stored(const QString &secretName) const;

    Answer m_answer;
    bool m_known = false;
    quint64 m_generation = 0;
    QString m_readingScope;
};
