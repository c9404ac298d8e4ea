/*
 * Keeps the state of the custom-link form and turns the typed link into a download. The check
 * first drops the old message, then tests the link's form and its file extension, and hands it to
 * the downloader last, so the first test that fails decides the message. A failure leaves the text
 * and the open group for correction; a success resets both.
 */
#include "ondevice/EdgeSettingsModel.h"

#include "core/AssignIfChanged.h"
#include "ondevice/EdgeModelDownloader.h"

#include <QFileInfo>
#include <QUrl>

EdgeSettingsModel::EdgeSettingsModel(EdgeModelDownloader &downloader, QObject *parent)
    : QObject(parent)
    , m_downloader(downloader)
{
}

void EdgeSettingsModel::setShowCustomURL(bool show)
{
    if (assignIfChanged(m_showCustomURL, show))
        emit changed();
}

void EdgeSettingsModel::setCustomURLString(const QString &text)
{
    if (assignIfChanged(m_customURLString, text))
        emit changed();
}

void EdgeSettingsModel::setError(std::optional<QString> error)
{
    m_customURLError = std::move(error);
    // Signals without comparing, which also covers the silent reset at the top of
    // validateCustomURL().
    emit changed();
}

void EdgeSettingsModel::validateCustomURL()
{
    m_customURLError.reset();
    const QString text = m_customURLString.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    // The scheme as typed: exactly http or https (QUrl would lower-case it).
    const QString typedScheme = text.section(u':', 0, 0);
    if (!url.isValid() || url.host().isEmpty() || (typedScheme != u"http" && typedScheme != u"https")) {
        setError(QString::fromLatin1(NotWebLink));
        return;
    }
    // Only the path is looked at, so a query does not hide the suffix: "/m.GGUF?download=true"
    // gives "gguf".
    const QString extension = QFileInfo(url.path(QUrl::FullyDecoded)).suffix().toLower();
    if (extension != u"gguf" && extension != u"task" && extension != u"litertlm") {
        setError(QString::fromLatin1(NotModelFile));
        return;
    }
    if (!m_downloader.addCustomPreset(url)) {
        setError(QString::fromLatin1(NoFileName));
        return;
    }
    m_customURLString.clear();
    m_showCustomURL = false;
    emit changed();
}
