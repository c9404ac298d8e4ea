#include "design-screen/SpecTextLabel.h"

#include <algorithm>

namespace {
// Wide enough for any line of text, far from overflowing when added to.
constexpr int Unbounded = 1 << 24;
} // namespace

SpecTextLabel::SpecTextLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
}

int SpecTextLabel::oneLineWidth() const
{
    // The room around the text as QLabel counts it.
    const QMargins margins = contentsMargins();
    int extra = margins.left() + margins.right() + 2 * margin();
    if (indent() > 0 && (alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        extra += indent();
    const int flags = int(alignment() & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | Qt::TextExpandTabs;
    return fontMetrics().boundingRect(0, 0, Unbounded, Unbounded, flags, text()).width() + extra;
}

QSize SpecTextLabel::sizeHint() const
{
    const int width = std::max(minimumSizeHint().width(), std::min(oneLineWidth(), maximumWidth()));
    return {width, heightForWidth(width)};
}
