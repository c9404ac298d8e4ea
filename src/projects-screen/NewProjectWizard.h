/*
 * Declares the dialog that joins a model to the widgets showing it. The constructor takes the
 * stores and the bridge, and the private interface divides the work into functions that return a
 * section widget and functions that refresh what is on screen. The public accessors hand out the
 * stored widget pointers, so other code can read or drive the sheet without searching its
 * children. They pass on no ownership, and the pointers are good only while the dialog lives.
 */
#pragma once

#include "chrome/FolderPicker.h"
#include "projects/NewProjectWizardModel.h"

#include <QDialog>
#include <QPointer>


// Forward declarations are enough here because the header only stores and returns pointers and
// references to these types. An inline body that called one of their members would need the full
// header.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SettingsFormSection;
class SheetChrome;
class ThemeStore;

// The "New Project" sheet: pick a template from the runtime's catalogue, name
// the project, make sure a project folder is chosen, set the Apple details of
// an Apple template and create. It closes itself once a project is made.
class NewProjectWizard : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 560;
    static constexpr int Height = 540;
    static constexpr auto ChooseFolderMessage = "Choose where to create the project";
    static constexpr auto InternalFolderWarning
        = "Pick a folder on this computer. The app's own storage is erased when VantleAgent is deleted or "
          "reinstalled, so projects are not kept there.";
    static constexpr auto RunsHere = "Runs directly on this computer.";

    // An empty optional is how a caller names no template. The theme is kept as a reference, so it
    // must outlive the dialog.
    NewProjectWizard(std::optional<QString> preselectTemplateID, NewProjectWizardModel::CreatedAction onCreated,
                     ProjectStore &project, ThemeStore &theme, PythonBridge &bridge, QWidget *parent = nullptr);

    NewProjectWizardModel &model() const { return *m_model; }
    SheetChrome *chrome() const { return m_chrome; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *summaryField() const { return m_summary; }
    QLineEdit *applicationIdField() const { return m_applicationId; }
    QLabel *folderTitle() const { return m_folderTitle; }
    QLabel *folderDetail() const { return m_folderDetail; }
    QPushButton *folderButton() const { return m_folderButton; }
    QLabel *folderWarning() const { return m_folderWarning; }
    QLabel *locationPreview() const { return m_preview; }
    // Defined out of line because SettingsFormSection is only forward-declared here, and turning
    // its pointer into a QWidget pointer needs the complete type.
    QWidget *appleSection() const;
    QLineEdit *organizationField() const { return m_organization; }
    QLabel *bundleIdentifierLabel() const { return m_derivedBundle; }
    QComboBox *platformPicker() const { return m_platform; }
    QComboBox *deploymentPicker() const { return m_deployment; }
    QCheckBox *includeTestsSwitch() const { return m_includeTests; }
    QWidget *templateList() const { return m_templates; }
    // The row button of each template, in catalogue order.
    QList<QPushButton *> templateRows() const;
    QLabel *runLineLabel() const { return m_runLine; }
    QLabel *failureLabel() const { return m_failure; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The folder chooser while it is open.
    FolderPicker *folderPicker() const { return m_picker; }

protected:
    // Qt calls this each time the dialog is shown, not just the first time, so work placed here
    // must bear being repeated.
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeProjectSection(QWidget *parent);
    QWidget *makeLocationSection(QWidget *parent);
    QWidget *makeAppleSection(QWidget *parent);
    QWidget *makeRequirementsSection(QWidget *parent);
    QWidget *makeButtons(QWidget *parent);
    void chooseFolder();
    void showTemplates();
    void showState();
    void showFolder();

    // Has no default value, unlike the widget pointers below, so the constructor must set it
    // before model() dereferences it.
    NewProjectWizardModel *m_model;
    ThemeStore &m_theme;
    SheetChrome *m_chrome = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_summary = nullptr;
    QLineEdit *m_applicationId = nullptr;
    QLabel *m_folderIcon = nullptr;
    QLabel *m_folderTitle = nullptr;
    QLabel *m_folderDetail = nullptr;
    QPushButton *m_folderButton = nullptr;
    QLabel *m_folderWarning = nullptr;
    QWidget *m_previewRow = nullptr;
    QLabel *m_preview = nullptr;
    SettingsFormSection *m_apple = nullptr;
    QComboBox *m_platform = nullptr;
    QLineEdit *m_organization = nullptr;
    QLabel *m_derivedBundle = nullptr;
    QComboBox *m_deployment = nullptr;
    QCheckBox *m_includeTests = nullptr;
    QWidget *m_templates = nullptr;
    QVBoxLayout *m_templateLayout = nullptr;
    // Holds plain pointers and does not own the buttons. A row that is deleted must leave the list
    // too, or a dangling pointer stays behind.
    QList<QPushButton *> m_rows;
    SettingsFormSection *m_requirements = nullptr;
    QLabel *m_runLine = nullptr;
    SettingsFormSection *m_failureSection = nullptr;
    QLabel *m_failure = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_create = nullptr;
    // Becomes null by itself when the picker is destroyed, so folderPicker() then returns null
    // instead of a stale pointer.
    QPointer<FolderPicker> m_picker;
};
