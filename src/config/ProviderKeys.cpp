#include "config/ProviderKeys.h"

#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "secrets/SecretStore.h"

#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// One thread per name: each read waits on the keychain rather than working,
// and read one after another seventeen slow answers would add up.
QThreadPool &readers()
{
    static auto *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(int(allProviders().size()) + 2);
        return made;
    }();
    return *pool;
}

QStringList secretNames()
{
    QStringList names;
    for (Provider p : allProviders())
        names.append(apiKeySecretName(p));
    names.append(SettingsStore::uxoKeySecretName());
    names.append(SettingsStore::githubTokenSecretName());
    return names;
}

} // namespace

ProviderKeys::ProviderKeys(QObject *parent)
    : QObject(parent)
{
}

ProviderKeys::~ProviderKeys() = default;

void ProviderKeys::refresh()
{
    const quint64 generation = ++m_generation;
    const QString scope = activeAccountScope();
    m_readingScope = scope;
    const QStringList names = secretNames();
    QFuture<QString> reads = QtConcurrent::mapped(&readers(), names, [](const QString &name) {
        return readSecret(name).value_or(QString());
    });
    const QPointer<ProviderKeys> self(this);
    reads.then(this, [self, generation, scope, names](QFuture<QString> done) {
        if (!self)
            return;
        Answer answer{scope, {}};
        const QList<QString> values = done.results();
        for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
            if (!values.at(i).isEmpty())
                answer.keys.insert(names.at(i), values.at(i));
        }
        self->take(generation, std::move(answer));
    });
}

void ProviderKeys::ensureRead()
{
    const QString scope = activeAccountScope();
    if ((m_known && m_answer.scope == scope) || m_readingScope == scope)
        return;
    refresh();
}

void ProviderKeys::take(quint64 generation, Answer answer)
{
    if (generation != m_generation)
        return; // a later read is on its way
    m_readingScope.clear();
    m_answer = std::move(answer);
    m_known = true;
    emit changed();
}

bool ProviderKeys::isKnown() const
{
    return m_known && m_answer.scope == activeAccountScope();
}

QString ProviderKeys::stored(const QString &secretName) const
{
    if (!isKnown())
        return {};
    return m_answer.keys.value(secretName);
}

QString ProviderKeys::key(Provider provider) const
{
    return stored(apiKeySecretName(provider));
}

QString ProviderKeys::uxoKey() const
{
    return stored(SettingsStore::uxoKeySecretName());
}

QString ProviderKeys::githubToken() const
{
    return stored(SettingsStore::githubTokenSecretName());
}

int ProviderKeys::savedCount(const QList<Provider> &providers) const
{
    int count = 0;
    for (Provider p : providers)
        count += hasKey(p) ? 1 : 0;
    return count;
}
