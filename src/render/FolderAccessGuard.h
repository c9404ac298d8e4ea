#pragma once

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

// Keeps a page's file requests inside the folder the page belongs to: file
// URLs elsewhere are blocked, and a page without a folder reads no files.
class FolderAccessGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    explicit FolderAccessGuard(QObject *parent = nullptr);

    // Empty: no file access at all.
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }

    // Whether a file at `path` lies inside the folder (symbolic links
    // resolved where the file exists).
    bool allows(const QString &path) const;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QString m_folder;
};
