#pragma once

#include "projects/AssetsModel.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

class FlowChips;
class IconPreview;

class QLabel;
class QLineEdit;
class QPushButton;

// The Assets side panel: the app's icon with Upload and Generate. Each time
// the page comes on screen it looks for the app again.
class AssetsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr auto UseAsIcon = "Use as icon";

    explicit AssetsView(PythonBridge &bridge, QWidget *parent = nullptr);

    AssetsModel &model() const { return *m_model; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *appPage() const { return m_app; }
    QLabel *appNameLabel() const { return m_appName; }
    IconPreview *preview() const { return m_preview; }
    QLabel *iconCaption() const { return m_iconCaption; }
    QPushButton *uploadButton() const { return m_upload; }
    QLineEdit *promptField() const { return m_prompt; }
    QPushButton *generateButton() const { return m_generate; }
    FlowChips *chips() const { return m_chips; }
    QLabel *statusLabel() const { return m_status; }
    // The image chooser while it is open.
    QFileDialog *uploadDialog() const { return m_dialog; }

    // Asks for an image file and sets it as the icon.
    void uploadImage();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeEmptyState(QWidget *parent);
    QWidget *makeAppPage(QWidget *parent);
    void showApp();
    void showRun();

    AssetsModel *m_model;
    QWidget *m_empty = nullptr;
    QWidget *m_app = nullptr;
    QLabel *m_appName = nullptr;
    IconPreview *m_preview = nullptr;
    QLabel *m_iconCaption = nullptr;
    QPushButton *m_upload = nullptr;
    QLineEdit *m_prompt = nullptr;
    QPushButton *m_generate = nullptr;
    FlowChips *m_chips = nullptr;
    QLabel *m_status = nullptr;
    QPointer<QFileDialog> m_dialog;
};
