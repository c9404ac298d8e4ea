#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class ServerStore;
class WebViewController;

// What the preview browser shows and why: the project's HTML files, the
// chosen one, and the rule that picks the page (the served site, else the
// chosen file, else the placeholder). The file scan runs on a worker thread;
// its result is taken on the main thread, and a newer scan wins over an older one.
class PreviewModel : public QObject
{
    Q_OBJECT

public:
    PreviewModel(WebViewController &web, ServerStore &server, QObject *parent = nullptr);

    WebViewController &web() const { return m_web; }
    ServerStore &server() const { return m_server; }
    QList<QUrl> htmlFiles() const { return m_htmlFiles; }
    // Each file's path below the project, for the file menu, in list order.
    QStringList htmlFileLabels() const { return m_htmlFileLabels; }
    std::optional<QUrl> selected() const { return m_selected; }
    bool isScanning() const { return m_scanGeneration != m_appliedGeneration; }

    // The file menu's label: the chosen file below the project, or a plain title.
    QString menuLabel() const;
    static constexpr auto NoSelectionLabel = "Local project files";

    // The view came on screen: rescan, then load the page. Before the first
    // time, loadSelection() loads nothing.
    void appear();
    // Rescans the project's HTML files and keeps the selection while it
    // still exists, else picks index.html (any folder, any letter case), else
    // the first file. Loads nothing; `then` runs once the result is in.
    void refreshFiles(std::function<void()> then = {});
    void loadSelection();
    void select(const QUrl &file);
    // Rescans; reloads the served site through the store's token, or the page itself.
    void reloadPage();
    // The blocked page's Go Back.
    void goBackFromBlock();

    // The selection a scan leaves, given the files in list order.
    static std::optional<QUrl> chooseSelection(const QList<QUrl> &files, const std::optional<QUrl> &selected);

signals:
    void filesChanged();
    void selectedChanged();

private:
    struct Scan
    {
        QList<QUrl> files;
        QStringList labels;
    };
    static Scan scanProject();
    void applyScan(const Scan &scan);
    void setSelected(const std::optional<QUrl> &file);

    WebViewController &m_web;
    ServerStore &m_server;
    QList<QUrl> m_htmlFiles;
    QStringList m_htmlFileLabels;
    std::optional<QUrl> m_selected;
    int m_scanGeneration = 0;
    int m_appliedGeneration = 0;
    bool m_appeared = false;
};
