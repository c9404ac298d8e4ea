/*
 * Wraps a second SimulatorView on the caller's model in a dialog with shared sheet chrome. Its
 * widen callback is empty, and the Sheet form leaves out the expand button, so a sheet can't open
 * another.
 */
#include "devices-screen/SimulatorSheet.h"

#include "chrome/SheetChrome.h"
#include "devices-screen/SimulatorView.h"

SimulatorSheet::SimulatorSheet(SimulatorModel &model, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_page(new SimulatorView(model, {}, SimulatorView::Form::Sheet, theme))
{
    setObjectName(QStringLiteral("simulatorSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    const QString title = tr("iOS Simulator");
    setWindowTitle(title);
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(FirstWidth, FirstHeight);

    // The callback rejects the dialog, and with WA_DeleteOnClose set that also deletes it.
    m_chrome = SheetChrome::fill(
        this, m_page, title, [this] { reject(); }, theme);
}
