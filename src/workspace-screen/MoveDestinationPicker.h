#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class ThemeStore;

// The move sheet: every folder of the project the item can go to (the root
// first, the item's present folder marked "current"), and a field that makes
// a new folder at the top of the project to move it into. A pick calls
// `onPick` with the folder and closes the sheet; Cancel closes it alone.
class MoveDestinationPicker : public QDialog
{
    Q_OBJECT

public:
    using PickAction = std::function<void(const QString &folder)>;

    MoveDestinationPicker(const QString &item, const QString &root, PickAction onPick, ThemeStore &theme,
                          QWidget *parent = nullptr);

    QListWidget *destinationList() const { return m_list; }
    QLineEdit *newFolderField() const { return m_newFolder; }
    QPushButton *createButton() const { return m_create; }
    // The folders offered, in their order.
    QStringList destinations() const;

private:
    void pick(const QString &folder);
    void createAndPick();

    QString m_item;
    QString m_root;
    PickAction m_onPick;
    QListWidget *m_list;
    QLineEdit *m_newFolder;
    QPushButton *m_create;
};
