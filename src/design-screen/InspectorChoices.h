#pragma once

#include <QStringList>

// The fixed word lists of the inspector's pickers, in the order shown. The
// words are stored exactly as listed ("largeTitle" keeps its capital).
namespace InspectorChoices {

inline const QStringList fonts{"largeTitle", "title", "title2",  "title3",  "headline",
                               "subheadline", "body", "callout", "caption", "footnote"};
inline const QStringList weights{"regular", "medium", "semibold", "bold", "heavy", "light"};
inline const QStringList aligns{"leading", "center", "trailing"};
inline const QStringList buttonStyles{"filled", "bordered", "plain"};
inline const QStringList keyboardKinds{"default", "email", "phone", "number", "decimal", "url"};

} // namespace InspectorChoices
