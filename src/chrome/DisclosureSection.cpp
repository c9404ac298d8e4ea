#include "chrome/DisclosureSection.h"

#include "config/Setting.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

DisclosureSection::DisclosureSection(SettingKey<bool> expandedSetting, QWidget *parent)
    : QWidget(parent)
    , m_expandedSetting(expandedSetting)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    m_header = new QWidget(this);
    m_header->setCursor(Qt::PointingHandCursor);
    m_label = new QHBoxLayout(m_header);
    m_label->setContentsMargins(0, 0, 0, 0);
    m_label->setSpacing(8);
    m_toggle = new QToolButton(m_header);
    m_toggle->setAutoRaise(true);
    m_toggle->setCheckable(true);
    m_label->addWidget(m_toggle);
    outer->addWidget(m_header);
    m_body = new QWidget(this);
    m_content = new QVBoxLayout(m_body);
    m_content->setContentsMargins(20, 0, 0, 0);
    m_content->setSpacing(6);
    outer->addWidget(m_body);

    applyExpanded(m_expandedSetting.value());
    connect(m_toggle, &QToolButton::toggled, this, &DisclosureSection::setExpanded);
}

void DisclosureSection::setExpanded(bool expanded)
{
    m_expandedSetting.write(expanded);
    if (expanded == m_expanded)
        return;
    applyExpanded(expanded);
    emit expandedChanged(expanded);
}

void DisclosureSection::mousePressEvent(QMouseEvent *event)
{
    if (m_header->geometry().contains(event->position().toPoint()))
        setExpanded(!m_expanded);
    QWidget::mousePressEvent(event);
}

void DisclosureSection::applyExpanded(bool expanded)
{
    m_expanded = expanded;
    m_toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_toggle->setChecked(expanded);
    m_body->setVisible(expanded);
}
