#pragma once

#include "diagnostics/AboutInfo.h"

#include <QWidget>

class SettingsForm;

// The About page: the app, this computer and, while a laptop connection is
// configured, the companion connection; then the maker. Read-only rows of a
// label and a value in plain text.
class AboutView : public QWidget
{
    Q_OBJECT

public:
    explicit AboutView(AboutInfo info = AboutInfo::current(), QWidget *parent = nullptr);

    SettingsForm *form() const { return m_form; }
    // The value of the row labelled `label`; empty when there is none.
    QString value(const QString &label) const;

private:
    QWidget *infoRow(const QString &label, const QString &value);
    void setValue(const QString &label, const QString &text);

    SettingsForm *m_form;
};
