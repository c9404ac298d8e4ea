#pragma once

#include <QWidget>

class NotebookEditorModel;
class QLabel;
class QToolButton;
class ThemeStore;

// The "Run on" strip above the cells: two segments, "On device" and
// "Remote host", bound to the editor's backend, with a line saying what
// the chosen one offers.
class RunOnPicker : public QWidget
{
    Q_OBJECT

public:
    static constexpr auto DeviceDescription = "This computer, with its own Python and shell. pip installs work.";
    static constexpr auto RemoteDescription = "Another computer or cloud host through the companion. Any package.";

    RunOnPicker(NotebookEditorModel &model, ThemeStore &theme, QWidget *parent = nullptr);

    QToolButton *deviceSegment() const { return m_device; }
    QToolButton *remoteSegment() const { return m_remote; }
    QLabel *description() const { return m_description; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void restyle();

    NotebookEditorModel &m_model;
    ThemeStore &m_theme;
    QToolButton *m_device;
    QToolButton *m_remote;
    QLabel *m_description;
};
