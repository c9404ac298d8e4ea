#pragma once

#include <QObject>
#include <QString>

#include <optional>

class EdgeModelDownloader;

// The view state the on-device models page and its download page share: the
// custom-link group's expansion, the link being typed and its last message,
// with the check that turns a link into a download. Main thread only.
class EdgeSettingsModel : public QObject
{
    Q_OBJECT

public:
    static constexpr auto NotWebLink = "That doesn't look like an http(s) URL.";
    static constexpr auto NotModelFile = "URL must end in .gguf, .task, or .litertlm.";
    static constexpr auto NoFileName = "Couldn't parse a filename from that URL.";

    explicit EdgeSettingsModel(EdgeModelDownloader &downloader, QObject *parent = nullptr);

    EdgeModelDownloader &downloader() const { return m_downloader; }

    bool showCustomURL() const { return m_showCustomURL; }
    void setShowCustomURL(bool show);
    QString customURLString() const { return m_customURLString; }
    void setCustomURLString(const QString &text);
    std::optional<QString> customURLError() const { return m_customURLError; }
    // Whether "Download from URL" can be pressed.
    bool canSubmit() const { return !m_customURLString.trimmed().isEmpty(); }

    // Checks the typed link; a good one starts its download and closes the group.
    void validateCustomURL();

signals:
    void changed();

private:
    void setError(std::optional<QString> error);

    EdgeModelDownloader &m_downloader;
    bool m_showCustomURL = false;
    QString m_customURLString;
    std::optional<QString> m_customURLError;
};
