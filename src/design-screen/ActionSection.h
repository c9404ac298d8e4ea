#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class ActionBindings;
class InspectorRows;
class QVBoxLayout;

// What a button does when tapped in the preview: the kind (Alert, Open URL,
// Screen) and the one field of that kind. The field is rebuilt only when
// the kind (or, for Screen, the project's list of specs) changes, so typing
// into it keeps its focus.
class ActionSection : public QWidget
{
    Q_OBJECT

public:
    static constexpr auto ChooseScreenText = "Choose a screen…";
    static constexpr auto ScreenFileCaption = "Screen file (e.g. home.json)";

    explicit ActionSection(const InspectorRows &rows, QWidget *parent = nullptr);
    ~ActionSection() override;

private:
    void showFieldOfKind();
    QWidget *screenPicker();
    // Fills the menu button: the target (or a prompt) and a chevron.
    QWidget *screenMenuLabel(const QString &current, QWidget *button);

    const InspectorRows &m_rows;
    std::unique_ptr<ActionBindings> m_action;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_field = nullptr;
    // What the shown field was built for.
    QString m_fieldKind;
    QStringList m_fieldSpecs;
    QString m_fieldTarget;
};
