#include "bridges/GitTokenSectionModel.h"

#include "config/SettingsPageActions.h"
#include "config/SettingsStore.h"
#include "core/AssignIfChanged.h"

#include <QTimer>

GitTokenSectionModel::GitTokenSectionModel(SettingsStore &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_storedToken(settings.keys().githubToken())
{
    // The token is read on a worker: the summary follows each answer, after
    // every save or removal too.
    connect(&m_settings.keys(), &ProviderKeys::changed, this, [this] {
        m_storedToken = m_settings.keys().githubToken();
        if (m_draftWaitsForToken && m_settings.keys().isKnown()) {
            m_draftWaitsForToken = false;
            m_tokenDraft = m_storedToken;
        }
        emit changed();
    });
    m_settings.keys().refresh();
}

void GitTokenSectionModel::setTokenDraft(const QString &draft)
{
    m_draftWaitsForToken = false; // what is typed wins over an answer still to come
    if (assignIfChanged(m_tokenDraft, draft))
        emit changed();
}

void GitTokenSectionModel::setShowToken(bool show)
{
    if (assignIfChanged(m_showToken, show))
        emit changed();
}

void GitTokenSectionModel::reloadDraft()
{
    setTokenDraft(storedToken());
    // Until the keychain has answered, the answer is still to fill the field.
    m_draftWaitsForToken = !m_settings.keys().isKnown() || m_settings.keys().isReading();
}

void GitTokenSectionModel::save()
{
    const bool removal = m_tokenDraft.trimmed().isEmpty();
    m_settings.setGithubTokenLater(m_tokenDraft).then(this, [this, removal](SecretWrite where) {
        showSaved(where, removal);
    });
}

void GitTokenSectionModel::showSaved(SecretWrite where, bool removal)
{
    if (where == SecretWrite::failed) {
        setConfirmation(Confirmation::none);
        setFailure(removal ? tr("The keychain did not answer, so the old token may still be stored. Try again.")
                           : tr("The token was not saved: neither the keychain nor a private file took it."));
        return;
    }
    setFailure({});
    setConfirmation(where == SecretWrite::keychain ? Confirmation::keychain : Confirmation::file);
    // Each save schedules its own reset and none is cancelled, as with the key buttons.
    QTimer::singleShot(SettingsPageActions::GitTokenConfirmationMs, Qt::PreciseTimer, this,
                       [this] { setConfirmation(Confirmation::none); });
}

void GitTokenSectionModel::remove()
{
    setTokenDraft(QString());
    m_settings.setGithubTokenLater(QString()).then(this, [this](SecretWrite answer) {
        setFailure(answer == SecretWrite::failed
                       ? tr("The keychain did not answer, so the token may still be stored. Try again.")
                       : QString());
    });
}

void GitTokenSectionModel::setConfirmation(Confirmation confirmation)
{
    if (assignIfChanged(m_confirmation, confirmation))
        emit changed();
}

void GitTokenSectionModel::setFailure(const QString &failure)
{
    if (assignIfChanged(m_failure, failure))
        emit changed();
}

QString GitTokenSectionModel::tokenKind(const QString &token)
{
    if (token.startsWith(QLatin1String(FineGrainedPrefix)))
        return QStringLiteral("fine-grained");
    if (token.startsWith(QLatin1String(ClassicPrefix)))
        return QStringLiteral("classic");
    if (token.startsWith(QLatin1String(ProviderKeyPrefix)))
        return QStringLiteral("NOT a GitHub token");
    return QStringLiteral("unknown type");
}

QString GitTokenSectionModel::summary(const QString &token, const std::optional<QString> &storageLabel)
{
    if (token.isEmpty())
        return QStringLiteral("none");
    QString text = token.left(SummaryPrefixLength) + QStringLiteral("… · ") + QString::number(token.size())
                   + QStringLiteral(" chars · ") + tokenKind(token);
    if (storageLabel)
        text += QStringLiteral(" · ") + *storageLabel;
    return text;
}
