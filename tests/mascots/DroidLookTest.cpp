/*
 * Pins down how the robot figure and its face are named, posed, coloured, scaled and drawn, as
 * plain values. The tests call static functions and build no widget, so a failure points at a rule
 * and not at painting. An expression leads to a pose through its default unless a pose is given,
 * and the pose then decides the arms and hands. Coordinates are those of the design, with y
 * growing downwards; DesignFit scales and centres a design inside the size on offer.
 */
#include "mascots/DesignFit.h"
#include "mascots/DroidBody.h"
#include "mascots/DroidExpression.h"
#include "mascots/DroidFace.h"
#include "mascots/DroidPalette.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using E = DroidExpression;
using P = DroidPose;

TEST(DroidLookTest, raw_values_are_exact_and_display_names_are_titled)
{
    // Expressions and poses have separate name sets: "celebrating" is only an expression,
    // "celebrate" only a pose, while "thinking" is in both. Mixing up the two lookups would still
    // pass for "thinking", hence the other pairs.
    EXPECT_EQ(droidExpressionFromName("celebrating"), E::celebrating);
    EXPECT_EQ(droidExpressionFromName("celebrate"), std::nullopt);
    EXPECT_EQ(droidPoseFromName("celebrate"), P::celebrate);
    EXPECT_EQ(droidPoseFromName("celebrating"), std::nullopt);
    EXPECT_EQ(droidExpressionFromName("thinking"), E::thinking);
    EXPECT_EQ(droidPoseFromName("thinking"), P::thinking);
    // The lookup is exact, with no trimming and no folding of case, and an empty name is no
    // expression.
    for (const char *wrong : {"Happy", " happy", "happy ", "HAPPY", ""})
        EXPECT_EQ(droidExpressionFromName(QString::fromLatin1(wrong)), std::nullopt) << wrong;
    EXPECT_EQ(droidPoseFromName("Wave"), std::nullopt);

    EXPECT_EQ(droidExpressionDisplayName(E::happy), "Happy");
    EXPECT_EQ(droidExpressionDisplayName(E::celebrating), "Celebrating");
    EXPECT_EQ(droidPoseDisplayName(P::automatic), "Automatic");
    EXPECT_EQ(droidPoseDisplayName(P::presenting), "Presenting");

    ASSERT_EQ(allDroidExpressions().size(), 12);
    // First and last pin the order of the list as well as its length.
    EXPECT_EQ(allDroidExpressions().first(), E::happy);
    EXPECT_EQ(allDroidExpressions().last(), E::winking);
    ASSERT_EQ(allDroidPoses().size(), 6);
    EXPECT_EQ(allDroidPoses().first(), P::automatic);
    // Going from value to name and back catches two values that share a name and a name that the
    // lookup does not know.
    for (E e : allDroidExpressions())
        EXPECT_EQ(droidExpressionFromName(droidExpressionName(e)), e);
    for (P p : allDroidPoses())
        EXPECT_EQ(droidPoseFromName(droidPoseName(p)), p);
}

TEST(DroidLookTest, every_expression_has_its_default_pose)
{
    // Each of the twelve expressions has a row, and no default is automatic itself, so resolving
    // automatic ends in a concrete pose. A new expression needs a row here too.
    const std::pair<E, P> table[] = {
        {E::happy, P::wave},           {E::thinking, P::thinking},   {E::coding, P::presenting},
        {E::explaining, P::presenting}, {E::celebrating, P::celebrate}, {E::confident, P::relaxed},
        {E::focused, P::relaxed},      {E::speaking, P::presenting}, {E::surprised, P::celebrate},
        {E::curious, P::thinking},     {E::sleepy, P::relaxed},      {E::winking, P::wave},
    };
    for (auto [expression, pose] : table) {
        EXPECT_EQ(droidDefaultPose(expression), pose) << droidExpressionName(expression).toStdString();
        EXPECT_EQ(DroidBody::resolvedPose(expression, P::automatic), pose);
    }
    // An explicit pose wins over the expression's own.
    EXPECT_EQ(DroidBody::resolvedPose(E::sleepy, P::celebrate), P::celebrate);
    EXPECT_EQ(DroidBody::accessibleName(E::happy), "Happy robot");
    // The value read out is the resolved pose: happy with automatic gives "Wave", not "Automatic".
    EXPECT_EQ(DroidBody::accessibleValue(E::happy, P::automatic), "Wave");
    EXPECT_EQ(DroidFace::accessibleName(E::curious), "Curious agent face");
}

TEST(DroidLookTest, the_standard_palette_is_shared_and_copies_are_independent)
{
    const DroidPalette &standard = DroidPalette::standard();
    // Comparing addresses shows that each call hands out the same object, not an equal copy.
    EXPECT_EQ(&standard, &DroidPalette::standard());
    // QColor rounds its channels to 16-bit integers, so fractions are compared with a tolerance.
    EXPECT_NEAR(standard.blue.redF(), 0.2, 1e-3);
    EXPECT_NEAR(standard.blue.greenF(), 0.37, 1e-3);
    EXPECT_NEAR(standard.blue.blueF(), 0.96, 1e-3);
    EXPECT_NEAR(standard.purple.redF(), 0.53, 1e-3);
    EXPECT_NEAR(standard.cyan.greenF(), 0.91, 1e-3);
    EXPECT_EQ(standard.cyan.alphaF(), 1.0f);
    // Changing the copy must leave the shared palette alone, or one recoloured robot would
    // recolour the others.
    DroidPalette copy = standard;
    copy.cyan = Qt::red;
    EXPECT_NE(DroidPalette::standard().cyan, copy.cyan);
}

TEST(DroidLookTest, fits_keep_proportions_and_centre)
{
    struct Case
    {
        QSizeF offered, design, fitted;
        QPointF offset;
    };
    // The smaller of the two side ratios sets the scale, and the room left over is split evenly.
    // In the third row 160 / 380 is smaller than 160 / 320, so the width becomes 320 × 160 / 380 =
    // 134.74 and the left offset (160 − 134.74) / 2 = 12.63. In the last row the width limits
    // instead, which leaves (255 − 213.75) / 2 = 20.625 above.
    const Case cases[] = {
        {{100, 100}, DroidBody::DesignSize, {84.21, 100}, {7.89, 0}},
        {{46, 46}, DroidFace::DesignSize, {46, 37.5}, {0, 4.25}},
        {{160, 160}, {320, 380}, {134.74, 160}, {12.63, 0}},
        {{180, 255}, DroidBody::DesignSize, {180, 213.75}, {0, 20.625}},
    };
    for (const Case &c : cases) {
        const DesignFit fit = DesignFit::of(c.offered, c.design);
        EXPECT_NEAR(fit.fitted(c.design).width(), c.fitted.width(), 0.01);
        EXPECT_NEAR(fit.fitted(c.design).height(), c.fitted.height(), 0.01);
        EXPECT_NEAR(fit.offset.x(), c.offset.x(), 0.01);
        EXPECT_NEAR(fit.offset.y(), c.offset.y(), 0.01);
    }
    // Nothing to draw, and no division by zero, for empty sizes or designs.
    for (QSizeF offered : {QSizeF(0, 0), QSizeF(-5, 20), QSizeF(20, 0)})
        EXPECT_FALSE(DesignFit::of(offered, DroidBody::DesignSize).drawable());
    EXPECT_FALSE(DesignFit::of({20, 20}, {0, 0}).drawable());
}

TEST(DroidLookTest, live_face_values_map_to_marks)
{
    // The eye's height is one less the closing value, but not below 0.06, so a shut eye remains a
    // thin line. At 0.97 the plain result would be 0.03, which is raised to 0.06.
    EXPECT_NEAR(DroidFace::eyeSquash(1), 0.06, 1e-9);
    EXPECT_NEAR(DroidFace::eyeSquash(0.97), 0.06, 1e-9);
    EXPECT_NEAR(DroidFace::eyeSquash(0.5), 0.5, 1e-9);
    EXPECT_NEAR(DroidFace::gazeShift(0.05), 6, 1e-9);
    // A level of 0.01 still counts as silence and gives no open mouth; 0.02 is above the
    // threshold.
    EXPECT_EQ(DroidFace::speakingMouth(0.01), std::nullopt);
    EXPECT_EQ(DroidFace::speakingMouth(0), std::nullopt);
    const auto open = DroidFace::speakingMouth(0.02);
    ASSERT_TRUE(open);
    // Both sides grow evenly with the level: 22 + 6 × 0.02 = 22.12 wide and 6 + 16 × 0.02 = 6.32
    // high. At level 1 that makes 28 by 22.
    EXPECT_NEAR(open->width(), 22.12, 1e-9);
    EXPECT_NEAR(open->height(), 6.32, 1e-9);
    EXPECT_NEAR(open->center().x(), 60, 1e-9);
    EXPECT_NEAR(open->center().y(), 56, 1e-9);
    const auto wide = DroidFace::speakingMouth(1);
    EXPECT_NEAR(wide->width(), 28, 1e-9);
    EXPECT_NEAR(wide->height(), 22, 1e-9);
}

TEST(DroidLookTest, limbs_turn_by_atan2_less_ninety_degrees)
{
    // Straight down: no turn; straight right: a quarter turn anticlockwise.
    const DroidLimbPlacement down = DroidLimbPlacement::between({0, 0}, {0, 10});
    // atan2(10, 0) is 90 degrees, less 90 gives 0, because an unturned limb hangs straight down.
    // To the right atan2 gives 0, hence -90 below.
    EXPECT_NEAR(down.degrees, 0, 1e-9);
    EXPECT_NEAR(down.length, 10, 1e-9);
    EXPECT_NEAR(DroidLimbPlacement::between({0, 0}, {10, 0}).degrees, -90, 1e-9);
    const DroidLimbPlacement upper = DroidLimbPlacement::between({221, 213}, {273, 176});
    // The centre is the midpoint of the two joints: (221 + 273) / 2 = 247 and (213 + 176) / 2 =
    // 194.5.
    EXPECT_NEAR(upper.centre.x(), 247, 1e-9);
    EXPECT_NEAR(upper.centre.y(), 194.5, 1e-9);
    EXPECT_NEAR(upper.length, std::hypot(52, 37), 1e-9);

    // Only celebrate moves the left arm and opens the left hand.
    for (P pose : {P::relaxed, P::wave, P::presenting, P::thinking}) {
        EXPECT_FALSE(DroidBody::leftArm(pose).open);
        // The same resting point for the four poses keeps the left arm still while only the right
        // one changes.
        EXPECT_EQ(DroidBody::leftArm(pose).hand, QPointF(70, 323));
    }
    EXPECT_TRUE(DroidBody::leftArm(P::celebrate).open);
    // The hand is raised but stays closed, unlike the left hand in celebrate.
    EXPECT_EQ(DroidBody::rightArm(P::thinking).hand, QPointF(214, 171));
    EXPECT_FALSE(DroidBody::rightArm(P::thinking).open);
    EXPECT_EQ(DroidBody::rightArm(P::presenting).handDegrees, 40);
}

TEST(DroidLookTest, the_torso_outline_runs_through_its_corners)
{
    const QPainterPath torso = DroidBody::torsoPath({90, 192.5, 140, 139});
    // The bounding box follows the curve itself and not its control points, so reaching 90 + 140 =
    // 230 and 192.5 + 139 = 331.5 shows that the outline touches those edges.
    const QRectF bounds = torso.boundingRect();
    EXPECT_NEAR(bounds.left(), 90, 0.5);
    EXPECT_NEAR(bounds.right(), 230, 0.5);
    EXPECT_NEAR(bounds.bottom(), 331.5, 0.5);
    EXPECT_TRUE(torso.contains(QPointF(160, 262)));
    // The outline starts 22 % of the width in from the left, at 90 + 30.8 = 120.8.
    EXPECT_EQ(torso.elementAt(0).x, 90 + 0.22 * 140);
}
