#pragma once

#include <QObject>

class QLabel;

// Makes a label's text selectable by mouse when the pointer first comes to
// it (or a click or a menu reaches it first). A selectable label keeps a
// text document of its own and measures and draws its text through it: for
// the rows of a resumed chat that was most of the turn that showed them,
// though few rows are ever selected from. A label that can take the focus
// keeps one too, so the focus comes with the selection: a click that made
// the label selectable gives it the focus as well.
class SelectableOnDemand : public QObject
{
public:
    explicit SelectableOnDemand(QObject *parent = nullptr);

    void watch(QLabel *label);
    // Whether `label` has been made selectable.
    static bool isSelectable(const QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
