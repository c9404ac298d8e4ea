#pragma once

#include <QPointer>
#include <QWidget>

class MCPBrowseModel;
class MCPBrowseRow;
class MCPServerEditor;
class MCPStore;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QUrl;
class SettingsForm;
class SettingsGroup;
class ThemeStore;

// "Browse Community Servers": the search field over the public MCP
// registry's servers, one row per server. Choosing a row shows what adding
// it would do when that needs a warning, then opens the server editor
// prefilled; only the editor's Save adds the server.
class MCPBrowseView : public QWidget
{
    Q_OBJECT

public:
    static constexpr auto IntroText
        = "Community-submitted servers from the public MCP registry — not reviewed or vetted by VantleAgent. You'll "
          "see exactly what's being added before it connects.";

    MCPBrowseView(const QUrl &registry, MCPStore &store, ThemeStore &theme, QWidget *parent = nullptr);

    MCPBrowseModel &model() const { return *m_model; }
    QLineEdit *searchField() const { return m_search; }
    QList<MCPBrowseRow *> rows() const;
    // The status line (failure or no match), and the progress row.
    QLabel *statusLabel() const { return m_status; }
    QProgressBar *progress() const { return m_progress; }
    // The open confirmation and editor sheet, if any.
    QMessageBox *alert() const;
    MCPServerEditor *editor() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showState();
    void showRows();
    void showAlert();
    void showEditor();

    MCPBrowseModel *m_model;
    MCPStore &m_store;
    ThemeStore &m_theme;
    QLineEdit *m_search = nullptr;
    SettingsForm *m_form = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    SettingsGroup *m_list = nullptr;
    QPointer<QMessageBox> m_alert;
    QPointer<MCPServerEditor> m_editor;
    bool m_appeared = false;
};
