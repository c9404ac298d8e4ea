#pragma once

#include "notebooks/NotebookEditorModel.h"

#include <QDialog>

class NotebookView;
class PythonBridge;
class ThemeStore;

// A notebook handed to the app from outside, in a window-modal sheet over
// the window, its kernels on `bridge`. Every way of closing it (the close
// dots, Escape, the window's close) goes through the editor's close, which
// saves a changed notebook and keeps the sheet when that fails.
class NotebookSheet : public QDialog
{
    Q_OBJECT

public:
    NotebookSheet(const QString &path, PythonBridge &bridge, ThemeStore &theme, QWidget *parent = nullptr,
                  NotebookEditorModel::Rewrite rewrite = {});

    NotebookView *view() const { return m_view; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    NotebookView *m_view;
    bool m_closing = false;
};
