#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

struct MermaidExport;
class QColor;
class QLabel;
class QWebEngineView;
class WebPage;

// One Mermaid diagram, drawn in a web view by the shipped Mermaid library
// (inlined into the page, so no network is needed), with pan, zoom and a
// reset, and export to SVG or PNG through a save panel. The page is built
// again only when the source changes.
class MermaidView : public QWidget
{
    Q_OBJECT

public:
    // Asks where to save `proposedName`; calls `chosen` with a path, or not
    // at all when the user cancels. Never blocks the window.
    using SaveChooser = std::function<void(QWidget *parent, const QString &proposedName,
                                           std::function<void(const QString &)> chosen)>;

    // With the shipped library.
    explicit MermaidView(QWidget *parent = nullptr);
    // With the given library text (tests).
    MermaidView(const QString &library, QWidget *parent);

    QString source() const { return m_source; }
    // Rebuilds the page unless it was built from this very source.
    void setSource(const QString &source);
    std::optional<QString> lastSource() const { return m_lastSource; }

    void setSaveChooser(SaveChooser chooser) { m_chooser = std::move(chooser); }
    // The default chooser: a save dialog that is not modal to the window.
    static SaveChooser dialogChooser();

    QWebEngineView *webView() const { return m_view; }
    WebPage *page() const { return m_page; }
    // The one-line note of a failed export, hidden otherwise.
    QLabel *noteLabel() const { return m_note; }

    // The page for a source; the library text is the shipped one.
    static QString pageHTML(const QString &source);
    static QString pageHTML(const QString &source, const QString &library);
    // The shipped library's text, read once per process; empty when missing.
    static QString libraryScript();
    // Whether the source names a theme in an initialisation directive.
    static bool declaresTheme(const QString &source);
    // The colour the page for a source paints behind the diagram.
    static QColor pageBackground(const QString &source);

signals:
    // After an export's file was written (tests, and anyone who shows it).
    void exported(const QString &path);

private:
    void handleExport(const QJsonValue &body);
    void saveExport(const MermaidExport &file);
    void showNote(const QString &text);

    QString m_library;
    QString m_source;
    std::optional<QString> m_lastSource;
    SaveChooser m_chooser;
    QWebEngineView *m_view;
    WebPage *m_page;
    QLabel *m_note;
};
