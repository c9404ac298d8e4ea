#include "extensions/InstallError.h"

QString InstallError::description() const
{
    switch (kind) {
    case Kind::network:
        return QStringLiteral("Network error: ") + message;
    case Kind::badRepo:
        return QStringLiteral("Enter as owner/repo, e.g. anthropics/skills.");
    case Kind::rateLimited:
        return QStringLiteral("GitHub API rate limit hit — try again shortly, or add a GitHub token in Settings for "
                              "a higher limit.");
    case Kind::notFound:
        return QStringLiteral("Repo not found, or it's private (only public repos are supported).");
    }
    return {};
}
