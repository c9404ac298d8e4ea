#pragma once

#include <QLabel>

// The label of a text element: as wide as its text on one line (its own
// line breaks kept) when there is room, else as wide as it is given, its
// lines wrapped.
//
// A wrapping QLabel guesses a width of its own, near 80 characters; aligned
// in a stack it was cut to that guess though the stack had made room for
// the text at the stack's whole width.
class SpecTextLabel : public QLabel
{
    Q_OBJECT

public:
    explicit SpecTextLabel(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // The width of the text on one line, with the label's margins.
    int oneLineWidth() const;
};
