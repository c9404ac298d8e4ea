#include "diagnostics/VersionOrder.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The run of digits starting at `at`, without its leading zeros, and where it ends.
QStringView digitRun(const QString &text, qsizetype &at)
{
    qsizetype start = at;
    while (at < text.size() && isDigit(text.at(at)))
        ++at;
    while (start < at - 1 && text.at(start) == u'0')
        ++start;
    return QStringView(text).mid(start, at - start);
}

// The runs by value: with leading zeros gone, the longer run is the larger;
// runs of one length compare digit by digit. No conversion to an integer, so
// a run of any length compares rightly.
int compareRuns(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int compareVersions(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a.at(i)) && isDigit(b.at(j))) {
            const int order = compareRuns(digitRun(a, i), digitRun(b, j));
            if (order != 0)
                return order;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i).unicode() < b.at(j).unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

} // namespace

bool isNewerVersion(const QString &published, const QString &installed)
{
    return compareVersions(published, installed) > 0;
}
