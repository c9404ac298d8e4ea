#pragma once

#include <QString>

#include <optional>

// Why reading a GitHub repository failed, with the text the user sees.
struct InstallError
{
    enum class Kind { network, badRepo, rateLimited, notFound };

    Kind kind = Kind::network;
    QString message; // for network only

    friend bool operator==(const InstallError &, const InstallError &) = default;

    static InstallError network(const QString &message) { return {Kind::network, message}; }
    static InstallError badRepo() { return {Kind::badRepo, {}}; }
    static InstallError rateLimited() { return {Kind::rateLimited, {}}; }
    static InstallError notFound() { return {Kind::notFound, {}}; }

    QString description() const;
};

// A value read from GitHub, or why it could not be.
template<typename T, typename Error = InstallError>
struct Fetched
{
    T value{};
    std::optional<Error> error;

    bool ok() const { return !error.has_value(); }
    static Fetched failed(Error why) { return Fetched{T{}, std::move(why)}; }
};
