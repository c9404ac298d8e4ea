/*
 * Shows one droid head whose expression and palette are fixed at construction; only the live
 * inputs can change, and each paint hands all of them to DroidFace with the widget's size.
 */
#include "mascots-screen/DroidFaceView.h"

#include <QPainter>

DroidFaceView::DroidFaceView(DroidExpression expression, const DroidPalette &palette, const DroidLiveInputs &live,
                             QWidget *parent)
    : QWidget(parent)
    , m_expression(expression)
    , m_palette(palette)
    , m_live(live)
{
    setObjectName(QStringLiteral("droidFace"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(DroidFace::accessibleName(expression));
}

void DroidFaceView::setLive(const DroidLiveInputs &live)
{
    m_live = live;
    update();
}

void DroidFaceView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DroidFace::paintFitted(painter, size(), m_expression, m_palette, m_live);
}
