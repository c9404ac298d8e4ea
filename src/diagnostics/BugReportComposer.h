#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The bug-report form's logic: five texts and the log switch become a
// structured mail to the support address, handed to the mail program. The
// log tail is redacted first, and the oldest log lines are dropped while the
// link would be longer than one program argument may be, saying how many.
class BugReportComposer : public QObject
{
    Q_OBJECT

public:
    static constexpr auto Subject = "VantleAgent bug report";
    static constexpr int LogLines = 200;
    // Linux passes at most 128 KiB, with its closing zero byte, as one argument.
    static constexpr qsizetype MailLinkLimit = 128 * 1024 - 1;
    // The line under Send when no mail program took the link.
    static QString noMailProgramText();

    explicit BugReportComposer(QObject *parent = nullptr);

    QString description;
    QString steps;
    QString expected;
    QString actual;
    QString attempts;
    bool includeLogs = true;

    // False while the description holds only blanks and line breaks.
    bool canSend() const;
    // The five headed fields as typed, then the mail footer.
    QString composeBody() const;
    // The body with the log tail when asked for, as the link carries it,
    // once the log's end is read on the log queue.
    QFuture<QString> mailBody() const;
    QFuture<std::optional<QUrl>> mailURL() const;
    // Hands the link to the mail program once it is drafted; when none opens,
    // `status` says so.
    void send();
    std::optional<QString> status() const { return m_status; }

    // The mail program's door; the default is openMailLink.
    void setOpenURL(std::function<bool(const QUrl &)> open) { m_openURL = std::move(open); }

    // The tail lines, oldest first, and the body they end when the first
    // `dropped` of them are left out.
    static QString bodyWithLogs(const QString &body, const QStringList &lines, qsizetype dropped);
    // The body with as many of the newest tail lines as the link has room for.
    static QString fittedBody(const QString &body, const QStringList &lines);

signals:
    void statusChanged();
    // A send has handed its link on, or found no mail program.
    void sent();

private:
    void showSent(bool opened);

    std::optional<QString> m_status;
    std::function<bool(const QUrl &)> m_openURL;
};
