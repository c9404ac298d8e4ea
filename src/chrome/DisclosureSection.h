#pragma once

#include "config/Setting.h"

#include <QWidget>

class QHBoxLayout;
class QMouseEvent;
class QToolButton;
class QVBoxLayout;

// A collapsible group: a clickable label row with a chevron, and content
// shown while expanded; a click anywhere on the label row toggles it. The expanded state is kept in a standard default,
// so it survives the page and the program.
class DisclosureSection : public QWidget
{
    Q_OBJECT

public:
    DisclosureSection(SettingKey<bool> expandedSetting, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QToolButton *toggleButton() const { return m_toggle; }
    // Widgets of the label row go after the chevron.
    QHBoxLayout *labelLayout() const { return m_label; }
    QVBoxLayout *contentLayout() const { return m_content; }

signals:
    void expandedChanged(bool expanded);

private:
    void mousePressEvent(QMouseEvent *event) override;
    void applyExpanded(bool expanded);

    SettingKey<bool> m_expandedSetting;
    bool m_expanded = false;
    QToolButton *m_toggle;
    QWidget *m_header;
    QHBoxLayout *m_label;
    QWidget *m_body;
    QVBoxLayout *m_content;
};
