#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstdint>

// A document's UTF-8 bytes as Scintilla keeps them: two pieces on either side
// of the buffer's gap. Reading them leaves the gap where the last edit put
// it, so the next keystroke moves nothing.
struct DocumentBytes
{
    QByteArrayView before;
    QByteArrayView after;

    DocumentBytes() = default;
    DocumentBytes(QByteArrayView first, QByteArrayView second = {})
        : before(first)
        , after(second)
    {
    }

    uint32_t size() const { return uint32_t(before.size() + after.size()); }

    // The bytes in [start, end), clamped to the text.
    QByteArray slice(uint32_t start, uint32_t end) const
    {
        end = std::min(end, size());
        start = std::min(start, end);
        const auto split = uint32_t(before.size());
        QByteArray bytes;
        bytes.reserve(end - start);
        if (start < split)
            bytes.append(before.sliced(start, std::min(end, split) - start));
        if (end > split)
            bytes.append(after.sliced(std::max(start, split) - split, end - std::max(start, split)));
        return bytes;
    }

    // The bytes from `start` on, counted from there.
    DocumentBytes from(uint32_t start) const
    {
        start = std::min(start, size());
        const auto split = uint32_t(before.size());
        if (start >= split)
            return {after.sliced(start - split)};
        return {before.sliced(start), after};
    }

    // Whether the bytes at [start, start + other.size()) are `other`.
    bool matches(uint32_t start, QByteArrayView other) const
    {
        const auto end = start + uint32_t(other.size());
        if (end > size())
            return false;
        const auto split = uint32_t(before.size());
        const uint32_t head = start < split ? std::min(end, split) - start : 0;
        return (head == 0 || before.sliced(start, head) == other.first(head))
               && (head == other.size() || after.sliced(start + head - split, other.size() - head) == other.sliced(head));
    }
};
