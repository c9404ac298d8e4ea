#pragma once

#include <QObject>
#include <QUrl>

#include <optional>

// What the Preview tab shows of a web server the app started: its address,
// and a token that the Preview reloads on whenever it changes. Main thread
// only; others hop there.
class ServerStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int reloadToken READ reloadToken NOTIFY reloadTokenChanged)

public:
    explicit ServerStore(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    std::optional<QUrl> url() const { return m_url; }
    // Only an http(s) address with a host is kept; anything else clears it.
    void setURL(const std::optional<QUrl> &url);
    int reloadToken() const { return m_reloadToken; }
    void bumpReloadToken();

    // An http(s) address with a host, parsed strictly; none otherwise.
    static std::optional<QUrl> webURL(const QString &text);
    static bool isWebURL(const QUrl &url);

    void resetForTesting();

signals:
    void urlChanged();
    void reloadTokenChanged();

private:
    std::optional<QUrl> m_url;
    int m_reloadToken = 0;
};
