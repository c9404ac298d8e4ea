/*
 * Builds a row with a notice and two buttons, holding its own copies of the card's text and page.
 * One button opens the text in a sheet, the other asks for a path and writes the page there. The
 * same label carries the size notice and, after a failed save, the error. Colours are set again
 * through restyle() whenever the theme's appearance changes.
 */
#include "conversation-screen/CardTooLargeBar.h"

#include "conversation-screen/CardTextSheet.h"
#include "platform/AppPaths.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>

CardTooLargeBar::CardTooLargeBar(const QString &plainText, const QString &html, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_plainText(plainText)
    , m_html(html)
    , m_notice(new QLabel(noticeText(html.toUtf8().size()), this))
    , m_showAll(new QPushButton(tr("Show all as text"), this))
    , m_save(new QPushButton(tr("Save as file…"), this))
{
    setObjectName(QStringLiteral("cardTooLarge"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(8);
    m_notice->setObjectName(QStringLiteral("cardTooLargeNotice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    row->addWidget(m_notice, 1);
    m_showAll->setObjectName(QStringLiteral("cardShowAll"));
    m_save->setObjectName(QStringLiteral("cardSaveAll"));
    for (QPushButton *button : {m_showAll, m_save}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        row->addWidget(button);
    }
    connect(m_showAll, &QPushButton::clicked, this, &CardTooLargeBar::showAll);
    connect(m_save, &QPushButton::clicked, this, &CardTooLargeBar::save);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &CardTooLargeBar::restyle);
    restyle();
}

QString CardTooLargeBar::noticeText(qsizetype pageBytes)
{
    // The size follows the user's locale with binary units: 3145728 bytes read as 3.00 MiB in
    // English.
    return tr("The card is too large to show whole (%1); its start is shown.")
        .arg(QLocale().formattedDataSize(pageBytes));
}

CardTextSheet *CardTooLargeBar::textSheet() const
{
    // No pointer to the sheet is kept: it is a child of the bar, so this search finds it until it
    // is deleted.
    return findChild<CardTextSheet *>();
}

void CardTooLargeBar::showAll()
{
    if (textSheet())
        return;
    auto *sheet = new CardTextSheet(m_plainText, m_theme, this);
    // Closing deletes the sheet, after which textSheet() gives null and showAll() can open a new
    // one.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void CardTooLargeBar::save()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save the whole card"),
                                                      AppPaths::documentsDir() + QStringLiteral("/card.html"),
                                                      tr("Web page (*.html)"));
    // An empty path means the dialog was cancelled, which leaves the notice as it is.
    if (path.isEmpty())
        return;
    if (!saveTo(path))
        m_notice->setText(tr("The card could not be saved to %1.").arg(path));
}

bool CardTooLargeBar::saveTo(const QString &path) const
{
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure leaves
    // an existing file as it was. A failed write() needs no check of its own, since commit() then
    // returns false.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(m_html.toUtf8());
    return file.commit();
}

void CardTooLargeBar::restyle()
{
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    m_notice->setStyleSheet(QStringLiteral("color: %1;").arg(Color::hexString(Color::fromHex(palette.info))));
    const QString button = QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 7px;"
                                          " padding: 4px 10px; background: transparent; }")
                               .arg(Color::hexString(accent), QStringLiteral("rgba(%1,%2,%3,0.4)")
                                                                  .arg(accent.red())
                                                                  .arg(accent.green())
                                                                  .arg(accent.blue()));
    m_showAll->setStyleSheet(button);
    m_save->setStyleSheet(button);
}
