#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkReply;

// The client of the relay service's account API: JSON over HTTPS against one
// base URL. It keeps nothing; callers store what it returns. Every call checks
// the address first (https, or plain http only to this computer) and sends
// nothing otherwise, never ignores a TLS error and follows redirects only
// within the same origin, so a token never travels anywhere else. Neither
// bodies nor headers are logged.
class RelayAuth
{
public:
    static constexpr int TimeoutMs = 30000;
    // The largest answers read: an account answer, and the list of laptops.
    static constexpr qint64 MaxAnswerBytes = 1024 * 1024;
    static constexpr qint64 MaxHostListBytes = 4 * 1024 * 1024;
    // Deployment settings in the standard defaults.
    static constexpr auto kDefaultServer = "relay.defaultServerURL";
    static constexpr auto kAccessCode = "relay.accessCode";
    static constexpr auto BuiltInServer = "https://relay.vantle.dev";

    struct HostInfo
    {
        QString id;
        QString name;
        QString workspace;
        bool operator==(const HostInfo &) const = default;
    };

    struct Status
    {
        bool verified = false;
        QString email;
        bool bounced = false;
    };

    struct ChangedEmail
    {
        QString token;
        QString email;
    };

    // What went wrong, with the text the user sees.
    struct Error
    {
        enum class Kind { http, badResponse, transport, refusedAddress };
        Kind kind = Kind::transport;
        int code = 0;
        QString message;
        QString description() const;
    };

    // A value or the error that took its place.
    template<typename T>
    struct Result
    {
        std::optional<T> value;
        std::optional<Error> error;
        explicit operator bool() const { return value.has_value(); }
        static Result failed(Error e) { return Result{std::nullopt, std::move(e)}; }
    };
    struct Done
    {
    };

    explicit RelayAuth(QUrl baseURL);

    // From the stored relay sign-in ("relay.url"); none when absent or not a URL.
    static std::optional<RelayAuth> fromDefaults();
    // The relay address offered before anyone typed one.
    static QString defaultServerURL();
    // Sent with every sign-up; empty when the deployment set none.
    static QString registrationAccessCode();

    const QUrl &baseURL() const { return m_baseURL; }
    // The path appended to the base's path, with one "/" between.
    QUrl endpoint(const QString &path) const;

    // An answer past `maxBytes` is cut off as it comes and fails as a
    // transport error that says so.
    QCoro::Task<Result<QJsonObject>> post(QString path, QJsonObject body, std::optional<QString> token) const;
    QCoro::Task<Result<QJsonObject>> get(QString path, QString token, qint64 maxBytes = MaxAnswerBytes) const;

    QCoro::Task<Result<QString>> login(QString email, QString password, bool registering) const;
    QCoro::Task<Result<Done>> forgotPassword(QString email) const;
    QCoro::Task<Result<Status>> status(QString token) const;
    QCoro::Task<Result<Done>> resendVerification(QString email) const;
    QCoro::Task<Result<ChangedEmail>> changeEmail(QString token, QString newEmail, QString password) const;
    QCoro::Task<Result<QList<HostInfo>>> hosts(QString token) const;
    // The URL of the filed report, or empty text.
    QCoro::Task<Result<QString>> submitBugReport(std::optional<QString> token, QString title, QString body) const;

    // Reads one finished reply: the object on 2xx, the error otherwise.
    static Result<QJsonObject> readReply(QNetworkReply &reply);

private:
    // Posts {"email": email} to `path`; done on any 2xx answer.
    QCoro::Task<Result<Done>> postEmail(QString path, QString email) const;
    QCoro::Task<Result<QJsonObject>> send(QByteArray method, QString path, std::optional<QByteArray> body,
                                          std::optional<QString> token, qint64 maxBytes) const;

    QUrl m_baseURL;
};
