#pragma once

#include <QScrollArea>

class QLabel;
class QVBoxLayout;
class SettingsGroup;

// A grouped settings form: sections stacked in a column at most 720 wide,
// centred in the page, each an optional header, a group of rows and an
// optional footer. It draws no background of its own, so the page behind it
// (the theme background) shows through and on both sides.
class SettingsForm : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int MaxColumnWidth = 720;

    explicit SettingsForm(QWidget *parent = nullptr);

    // A new section; an empty header or footer is left out. A plain section
    // puts its rows straight on the page.
    SettingsGroup *addSection(const QString &header, const QString &footer = {}, bool plain = false);
    // Any block of its own between the sections (another subsystem's section).
    void addBlock(QWidget *block);

    QList<SettingsGroup *> sections() const;
    // The header and footer label of a section; null when it has none.
    QLabel *headerOf(SettingsGroup *section) const;
    QLabel *footerOf(SettingsGroup *section) const;

private:
    QWidget *m_column;
    QVBoxLayout *m_layout;
};
