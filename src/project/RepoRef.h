#pragma once

#include <QString>

#include <optional>

// One place in a GitHub repository: the repository and a folder inside it.
// Made from what a user types, a marketplace entry or a deep link.
struct RepoRef
{
    static constexpr auto DefaultWebHost = "github.com";

    QString owner; // as typed, case kept
    QString repo; // without a final ".git"
    QString ref = QStringLiteral("HEAD");
    QString subpath; // pieces joined by "/", "" for the root

    friend bool operator==(const RepoRef &, const RepoRef &) = default;

    // "owner/repo", "owner/repo/sub/folder" or a web address on `webHost`
    // (compared case-sensitively); none without an owner and a repository.
    static std::optional<RepoRef> parse(const QString &text, const QString &webHost = QLatin1String(DefaultWebHost));
};
