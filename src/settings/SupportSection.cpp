/*
 * Builds three rows that lead out of the settings screen: a mail, a pushed form and a web page.
 * Mail and web links go through one replaceable function, m_openURL, which is also handed to the
 * form. The rows read it when clicked, so a function set after construction still takes effect.
 */
#include "settings/SupportSection.h"

#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsRow.h"
#include "diagnostics-screen/BugReportView.h"
#include "diagnostics/SupportMail.h"
#include "settings/SettingsView.h"

#include <QDesktopServices>
#include <QLabel>
#include <QVBoxLayout>

SupportSection::SupportSection(SettingsView &view, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_theme(theme)
    , m_openURL([](const QUrl &url) {
        // QUrl keeps schemes in lower case, so a link written as MAILTO: takes the mail path too.
        // The result tells the caller whether the link was opened.
        return url.scheme() == u"mailto" ? openMailLink(url) : QDesktopServices::openUrl(url);
    })
{
    setObjectName(QStringLiteral("supportSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel *header = SettingsFormSection::secondaryLabel(tr("Support"), 0.9, this);
    header->setContentsMargins(12, 0, 12, 0);
    QFont bold = header->font();
    bold.setWeight(QFont::DemiBold);
    header->setFont(bold);
    column->addWidget(header);
    auto *group = new SettingsGroup(false, this);
    column->addWidget(group);

    m_feedback = new SettingsRow(QStringLiteral("envelope"), tr("Send Feedback"));
    m_feedback->setAccessory(SettingsRow::Accessory::none);
    connect(m_feedback, &QAbstractButton::clicked, this, &SupportSection::sendFeedback);
    group->addRow(m_feedback);

    m_report = new SettingsRow(QStringLiteral("ladybug"), tr("Report a Bug"));
    connect(m_report, &QAbstractButton::clicked, this, [this] {
        auto *composer = new BugReportView(m_theme);
        composer->setOpenURL(m_openURL);
        // The settings window takes ownership of the form, so each click makes a new one.
        m_view.push(composer, tr("Report a Bug"));
    });
    group->addRow(m_report);

    m_help = new SettingsRow(QStringLiteral("questionmark.circle"), tr("Help Center"));
    m_help->setAccessory(SettingsRow::Accessory::none);
    connect(m_help, &QAbstractButton::clicked, this,
            [this] { m_openURL(SupportMail::helpCenter()); });
    group->addRow(m_help);
}

void SupportSection::sendFeedback()
{
    // With no mail URL to open, the click does nothing.
    if (const std::optional<QUrl> url = feedbackMailURL())
        m_openURL(*url);
}
