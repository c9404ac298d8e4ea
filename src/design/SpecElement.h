#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

class SpecNode;

// One entry of the element palette: what the add menus show and the maker
// that gives a fresh node with starting attributes, so a new element
// renders at once. The caller takes each node made.
struct SpecElement
{
    QUuid id;
    QString label;
    // A symbol name of the app's symbol set.
    QString icon;
    std::function<SpecNode *()> make;

    // The palette in menu order, made once and kept.
    static const QList<SpecElement> &all();
};
