#include "conversation-model/SuggestionTickerMath.h"

#include <cmath>

SuggestionTickerMath::Frame SuggestionTickerMath::frame(double elapsed, double chipsWidth, double bandWidth)
{
    elapsed = std::max(0.0, elapsed);
    const double pass = std::max(1.0, (std::max(1.0, chipsWidth) + bandWidth) / Speed);
    const double phase = std::fmod(elapsed, pass);
    return Frame{static_cast<qint64>(elapsed / pass), bandWidth - Speed * phase};
}

QList<SuggestedAction> SuggestionTickerMath::chips(const QList<SuggestedAction> &suggestions, qint64 pass)
{
    if (!suggestions.isEmpty())
        return suggestions.size() <= MaxShown ? suggestions : suggestions.first(MaxShown);
    const QList<QList<SuggestedAction>> pages = fallbackPages();
    return pages[static_cast<qsizetype>(pass % pages.size())];
}

QList<QList<SuggestedAction>> SuggestionTickerMath::fallbackPages()
{
    auto page = [](std::initializer_list<std::pair<const char *, const char *>> rows) {
        QList<SuggestedAction> chips;
        for (const auto &[id, label] : rows)
            chips.append(SuggestedAction{QString::fromLatin1(id), QString::fromUtf8(label), QString()});
        return chips;
    };
    return {
        page({{"a1", "What is in this project?"},
              {"a2", "What did you change last?"},
              {"a3", "What should I do next?"}}),
        page({{"b1", "Is anything broken?"}, {"b2", "Run the tests"}, {"b3", "Show me the last error"}}),
        page({{"c1", "Explain this project to me"},
              {"c2", "What does the main file do?"},
              {"c3", "Where should I add a new screen?"}}),
        page({{"d1", "Tidy up the code"}, {"d2", "Add a README"}, {"d3", "What would you improve first?"}}),
    };
}
