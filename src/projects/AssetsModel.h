#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <optional>

class PythonBridge;

// The app-icon page: finds the iOS app in the current project, shows its
// 1024 × 1024 master icon and replaces it through the runtime's icon tool,
// from a description or an image file. The project search and the icon walk
// run on a worker; the model changes on the window's thread only.
class AssetsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString appName READ appName NOTIFY appChanged)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    static constexpr auto IconSuffix = "AppIcon.appiconset/AppIcon.png";
    static constexpr auto SettingIcon = "Setting icon…";
    static constexpr auto GeneratingIcon = "Generating icon (this can take ~15s)…";
    static const QStringList Suggestions;

    explicit AssetsModel(PythonBridge &bridge, QObject *parent = nullptr);

    QString appName() const { return m_appName; }
    std::optional<QString> appDir() const { return m_appDir; }
    QImage iconImage() const { return m_iconImage; }
    QString prompt() const { return m_prompt; }
    void setPrompt(const QString &prompt);
    bool busy() const { return m_busy; }
    QString status() const { return m_status; }
    // Whether a refresh is on its way.
    bool refreshing() const { return m_refreshesStarted != m_refreshesApplied; }

    // Finds the app and loads its icon (on a worker); appChanged follows.
    void refresh();
    // The full path of the icon file, when there is one.
    std::optional<QString> iconPath() const;
    static std::optional<QString> iconPathIn(const QString &appDir);
    // Whether Generate can start now.
    bool canGenerate() const;
    // A run from the trimmed prompt; nothing when it is empty.
    void generate();
    // A run of the icon tool with a description or an image path; dropped
    // without an app or while another run is under way.
    void run(const std::optional<QString> &prompt, const std::optional<QString> &image);

    static QString makeAppIconScript(const QString &root, const QString &app, const std::optional<QString> &prompt,
                                     const std::optional<QString> &image);

signals:
    void appChanged();
    void iconChanged();
    void promptChanged();
    void busyChanged();
    void statusChanged();
    void runFinished();

private:
    struct Found
    {
        QString appName;
        std::optional<QString> appDir;
        QImage icon;
    };
    static Found findApp(const QString &root);
    static QImage loadIcon(const std::optional<QString> &appDir);

    QCoro::Task<> finishRun(QString code);
    void setBusy(bool busy);
    void setStatus(const QString &status);
    void setIcon(const QImage &icon);

    PythonBridge &m_bridge;
    QString m_appName;
    std::optional<QString> m_appDir;
    QImage m_iconImage;
    QString m_prompt;
    bool m_busy = false;
    QString m_status;
    quint64 m_refreshesStarted = 0;
    quint64 m_refreshesApplied = 0;
};
