#pragma once

#include <QWidget>

class EdgeModelDownloader;
class QToolButton;

// One installed model file: its preset's symbol and name (or the file's base
// name, "custom / sideloaded"), its size, a warning for one shard of several,
// and a button that removes the file at once.
class EdgeInstalledModelRow : public QWidget
{
    Q_OBJECT

public:
    EdgeInstalledModelRow(const QString &id, EdgeModelDownloader &downloader, QWidget *parent = nullptr);

    QToolButton *removeButton() const { return m_remove; }

private:
    QToolButton *m_remove;
};
