/*
 * Turns an optional padding into equal layout margins, rounding 7.5 to 8.
 */
#include "design-screen/OptionalPadding.h"

#include <QLayout>

void OptionalPadding::apply(QLayout *layout) const
{
    const int pad = p ? qRound(*p) : 0;
    layout->setContentsMargins(pad, pad, pad, pad);
}
