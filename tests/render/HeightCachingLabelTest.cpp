#include "render/HeightCachingLabel.h"

#include <QFont>
#include <gtest/gtest.h>

namespace {

// Whatever changes the text's layout gives the height a plain label would.
TEST(HeightCachingLabel, answers_like_a_plain_label_after_each_change)
{
    const QString shortText = QStringLiteral("a few words");
    const QString longText = QStringLiteral("many more words that wrap onto several lines ").repeated(20);
    HeightCachingLabel cached(shortText);
    QLabel plain(shortText);
    for (QLabel *label : {static_cast<QLabel *>(&cached), &plain})
        label->setWordWrap(true);
    const auto expectSame = [&](const char *step) {
        for (int width : {120, 300, 120})
            EXPECT_EQ(cached.heightForWidth(width), plain.heightForWidth(width)) << step << " at " << width;
    };
    expectSame("start");

    cached.setText(longText);
    plain.setText(longText);
    expectSame("longer text");
    EXPECT_GT(cached.heightForWidth(120), cached.heightForWidth(300));

    QFont bigger = cached.font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    cached.setFont(bigger);
    plain.setFont(bigger);
    expectSame("bigger font");

    cached.setContentsMargins(20, 0, 20, 0);
    plain.setContentsMargins(20, 0, 20, 0);
    expectSame("margins");

    cached.setStyleSheet(QStringLiteral("padding: 10px;"));
    plain.setStyleSheet(QStringLiteral("padding: 10px;"));
    expectSame("style sheet");
}

} // namespace
