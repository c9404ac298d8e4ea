#pragma once

#include "design-render/SpecRenderer.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class SpecState;
class UISpecStore;

// The Design route's plain canvas: the open screen's title and its root
// rendered with the canvas's own preview state, the store's error as a
// banner, an action's alert in a message box, and an empty state when no
// screen is open.
class DesignCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit DesignCanvas(UISpecStore &store, QWidget *parent = nullptr);

    SpecState &state() const { return *m_state; }
    SpecRenderer *renderer() const { return m_renderer; }
    QLabel *errorBanner() const { return m_error; }
    QLabel *emptyState() const { return m_empty; }
    QMessageBox *alert() const { return m_alert; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void showRoot();
    void showError();
    void showAlert();

    UISpecStore &m_store;
    SpecState *m_state;
    QLabel *m_title;
    QLabel *m_error;
    QLabel *m_empty;
    QScrollArea *m_scroll;
    QPointer<SpecRenderer> m_renderer;
    QPointer<QMessageBox> m_alert;
    bool m_rebuildQueued = false;
};
