/*
 * Puts a LegalView into a modal dialog of fixed size and adds a Done button to the title bar. Done
 * ends in accept and the title bar's close control in reject, so both dismiss the sheet but with
 * different results.
 */
#include "diagnostics-screen/LegalSheet.h"

#include "chrome/SheetChrome.h"
#include "diagnostics-screen/LegalView.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QPushButton>

LegalSheet::LegalSheet(ThemeStore &theme, LegalDocument document, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("legalSheet"));
    setWindowTitle(Legal::title(document));
    setModal(true);
    setFixedSize(Width, Height);

    m_view = new LegalView(theme, document);
    m_chrome = SheetChrome::fill(
        this, m_view, Legal::title(document), [this] { reject(); }, theme);
    // The confirmation action sits at the trailing end of the title bar.
    m_done = new QPushButton(tr("Done"), m_chrome->header());
    m_done->setObjectName(QStringLiteral("legalDone"));
    m_done->setDefault(true);
    // The button can be placed only if the header has a horizontal layout; otherwise it stays a
    // child of the header without a layout position.
    if (auto *row = qobject_cast<QHBoxLayout *>(m_chrome->header()->layout()))
        row->addWidget(m_done, 0, Qt::AlignVCenter);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // A plain text button in the accent, readable on the bar in every theme.
    ThemeStore *store = &theme;
    // Captures a pointer, not the theme parameter, because a copy capture of the reference would
    // copy the store itself.
    const auto styleDone = [this, store] {
        m_done->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                             "font-weight: 600; padding: 2px 6px; }")
                                  .arg(Color::fromHex(store->palette().accent).name()));
    };
    styleDone();
    // With m_done as context the connection ends together with the button it styles.
    connect(&theme, &ThemeStore::themeChanged, m_done, styleDone);
}
