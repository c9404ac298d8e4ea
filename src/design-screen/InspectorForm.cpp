#include "design-screen/InspectorForm.h"

#include "design/SpecNode.h"

#include <QVBoxLayout>

InspectorForm::InspectorForm(SpecNode *node, FormOf formOf, Build build, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_node(node)
    , m_formOf(std::move(formOf))
    , m_build(std::move(build))
    , m_spacing(spacing)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    refresh();
    if (node)
        connect(node, &SpecNode::propsChanged, this, &InspectorForm::refresh);
}

void InspectorForm::refresh()
{
    const QString form = m_node ? m_formOf(m_node->props()) : QString();
    if (m_rows && form == m_form)
        return;
    m_form = form;
    if (m_rows) {
        // The change may come from a click on one of these rows: let it end first.
        m_rows->hide();
        m_rows->deleteLater();
    }
    m_rows = new QWidget(this);
    auto *column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m_spacing);
    m_build(column, m_rows);
    m_outer->addWidget(m_rows);
    m_rows->show(); // at once, not when the layout next runs

}
