#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace vantle::test {

// A tiny llama-architecture GGUF model written on the spot (two layers,
// 64-wide, a SentencePiece vocabulary of byte tokens and a few words) with
// random weights from a fixed seed. Its outcomes can be steered:
//   - favouredToken: every step samples this token (EndOfText ends at once);
//   - alternating {a, b}: after a comes b and after b comes a.
struct TinyGguf
{
    static constexpr int EndOfText = 2;
    // The token of the byte value b.
    static constexpr int byteToken(int b) { return 3 + b; }
    // The tokens of the words after the byte tokens.
    static int wordToken(const char *piece);

    std::optional<int> favouredToken;
    std::optional<std::pair<int, int>> alternating;
    unsigned seed = 7;

    // Writes the model to `path`; false when the file could not be written.
    bool write(const QString &path) const;
};

} // namespace vantle::test
