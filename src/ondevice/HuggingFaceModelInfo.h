#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// Whether a model on Hugging Face is licence-gated, as its API says.
struct HuggingFaceGated
{
    enum class Kind { other, none, automatic, manual };

    Kind kind = Kind::none;
    QString text; // for `other`: the value as sent

    friend bool operator==(const HuggingFaceGated &, const HuggingFaceGated &) = default;
};

// The live details of one model repository from the Hugging Face model API.
struct HuggingFaceModelInfo
{
    QString id;
    std::optional<QString> lastModified;
    std::optional<qint64> downloads;
    std::optional<qint64> likes;
    std::optional<QStringList> tags;
    std::optional<QString> pipelineTag;
    std::optional<HuggingFaceGated> gated;
    std::optional<QString> library_name;
    std::optional<QString> modelType;
    std::optional<qint64> safetensorsTotal;

    friend bool operator==(const HuggingFaceModelInfo &, const HuggingFaceModelInfo &) = default;
};

// One JSON object of the API: the details, or the reason it does not decode
// (a missing "id", a named key of the wrong type, no JSON object).
std::variant<HuggingFaceModelInfo, QString> decodeHuggingFaceModelInfo(const QByteArray &json);
