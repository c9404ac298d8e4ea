#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class SpecNode;

// A part of a section whose rows depend on the node's props (a photo or a
// symbol, Secure or not, plain or floating): it builds its rows for the
// present form and builds them again only when the form changes, so fields
// keep their focus while the user types.
class InspectorForm : public QWidget
{
    Q_OBJECT

public:
    using FormOf = std::function<QString(const QJsonObject &props)>;
    using Build = std::function<void(QVBoxLayout *column, QWidget *parent)>;

    InspectorForm(SpecNode *node, FormOf formOf, Build build, int spacing, QWidget *parent = nullptr);

    QString form() const { return m_form; }

private:
    void refresh();

    QPointer<SpecNode> m_node;
    FormOf m_formOf;
    Build m_build;
    int m_spacing;
    QString m_form;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_outer = nullptr;
};
