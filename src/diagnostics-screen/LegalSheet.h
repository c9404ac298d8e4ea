#pragma once

#include "diagnostics/LegalDocument.h"

#include <QDialog>

class LegalView;
class QPushButton;
class SheetChrome;
class ThemeStore;

// A legal document as a modal sheet of 600 × 560, under the sheet title bar;
// its Done button and the title bar's close control both dismiss it.
class LegalSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 600;
    static constexpr int Height = 560;

    LegalSheet(ThemeStore &theme, LegalDocument document, QWidget *parent = nullptr);

    LegalView *view() const { return m_view; }
    SheetChrome *chrome() const { return m_chrome; }
    QPushButton *doneButton() const { return m_done; }

private:
    LegalView *m_view = nullptr;
    SheetChrome *m_chrome = nullptr;
    QPushButton *m_done = nullptr;
};
