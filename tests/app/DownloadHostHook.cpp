// The application refreshes its remote files when its window first shows:
// in these tests the download host is a closed loopback port, so nothing
// leaves this computer and every refresh fails at once, changing nothing.
#include "accounts/Pricing.h"
#include "support/TestEnvironment.h"

#include <QUrl>

namespace {
const bool downloadHostPinned = [] {
    vantle::test::addBeforeApplicationHook(
        [] { Pricing::setDownloadHostForTesting(QUrl(QStringLiteral("http://127.0.0.1:9"))); });
    return true;
}();
} // namespace
