/*
 * Presents a model's fields in a fixed-width dialog and sends edits back to it. The private make
 * functions each build one band of the sheet during construction, after which showState() and
 * applyTheme() refresh the same widgets; the accessors hand out those widgets, which remain the
 * form's.
 */
#pragma once

#include "projects/NewProjectFormModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class ThemeStore;
class WindowControls;

// The sheet in which the user gives the agent a new app's identity. It
// answers once, Create or Cancel (the button, Escape or the close circle),
// and then closes.
class NewProjectForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 520;
    // Fixed height of the scrolling middle part; taller content scrolls, and the sheet keeps its
    // size.
    static constexpr int FormHeight = 280;
    static constexpr int ManualBundleWidth = 240;

    NewProjectForm(ProjectFormRequest request, NewProjectFormModel::Links links, ThemeStore &theme,
                   QWidget *parent = nullptr);

    NewProjectFormModel &model() const { return *m_model; }
    QToolButton *iosSegment() const { return m_ios; }
    QToolButton *multiplatformSegment() const { return m_multiplatform; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *orgField() const { return m_org; }
    QLabel *bundleLabel() const { return m_bundle; }
    QLineEdit *manualBundleField() const { return m_manualBundle; }
    QToolButton *editToggle() const { return m_edit; }
    QLineEdit *teamField() const { return m_team; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }
    WindowControls *windowControls() const { return m_controls; }

    // Escape and the close circle answer Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeForm();
    QWidget *makeButtons();
    void applyTheme();
    void showState();

    // Created with the form as its parent, so it is deleted with the form.
    NewProjectFormModel *m_model;
    // Held by reference: the store must outlive the form.
    ThemeStore &m_theme;
    WindowControls *m_controls = nullptr;
    QLabel *m_badge = nullptr;
    QToolButton *m_ios = nullptr;
    QToolButton *m_multiplatform = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_org = nullptr;
    // The label shows the model's bundle identifier; m_manualBundle takes its place while manual
    // editing is on.
    QLabel *m_bundle = nullptr;
    QLineEdit *m_manualBundle = nullptr;
    QToolButton *m_edit = nullptr;
    QLineEdit *m_team = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_create = nullptr;
};
