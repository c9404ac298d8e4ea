/*
 * Picks vertical centring for elements whose size policy cannot grow.
 */
#include "design-screen/SpecHug.h"

#include <QWidget>

Qt::Alignment SpecHug::vertical(const QWidget *element)
{
    if (element->sizePolicy().verticalPolicy() & QSizePolicy::GrowFlag)
        return {};
    return Qt::AlignVCenter;
}
