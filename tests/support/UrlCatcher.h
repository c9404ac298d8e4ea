#pragma once

#include "platform/MailProgram.h"

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace vantle::test {

// Receives the links the program hands to the desktop for one scheme, while
// it lives; nothing reaches a real mail program or browser. Catching mailto
// links, it stands for the desktop's mail program too.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    explicit UrlCatcher(const QString &scheme)
        : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(scheme, this, "open");
        if (isMail())
            setMailProgramForTesting([] { return true; });
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(m_scheme);
        if (isMail())
            setMailProgramForTesting({});
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }

private:
    bool isMail() const { return m_scheme == QLatin1String("mailto"); }

    QString m_scheme;
};

} // namespace vantle::test
