#pragma once

#include <QMetaType>
#include <QString>

// One suggested next step of an agent reply; run again as "__action " + payload.
struct SuggestedAction
{
    QString id;
    QString label;
    QString payload; // base64 of the action's JSON

    friend bool operator==(const SuggestedAction &, const SuggestedAction &) = default;
};

Q_DECLARE_METATYPE(SuggestedAction)
