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

// A long selectable text, measured apart from the label's own document,
// gives the heights a selectable QLabel gives, through every change.
TEST(HeightCachingLabel, measures_a_long_selectable_text_as_a_selectable_label_does)
{
    const QString prose = QStringLiteral("Once upon a time a reply went on and on. ").repeated(300);
    const QString lines = QStringLiteral("a line of output\n\nand one after a blank line\n").repeated(40);
    HeightCachingLabel cached(prose);
    QLabel plain(prose);
    for (QLabel *label : {static_cast<QLabel *>(&cached), &plain}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    const auto expectSame = [&](const char *step) {
        for (int width : {0, 40, 318, 880, 1116, 318})
            EXPECT_EQ(cached.heightForWidth(width), plain.heightForWidth(width)) << step << " at " << width;
    };
    expectSame("start");

    cached.setText(lines);
    plain.setText(lines);
    expectSame("lines");

    QFont bigger = cached.font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.5);
    cached.setFont(bigger);
    plain.setFont(bigger);
    expectSame("bigger font");

    cached.setContentsMargins(8, 0, 8, 0);
    plain.setContentsMargins(8, 0, 8, 0);
    expectSame("margins");

    cached.setStyleSheet(QStringLiteral("color: red; padding: 6px;"));
    plain.setStyleSheet(QStringLiteral("color: red; padding: 6px;"));
    expectSame("style sheet");


    // Set before the first answer: neither sends the label an event.
    HeightCachingLabel cachedApart(prose);
    QLabel plainApart(prose);
    for (QLabel *label : {static_cast<QLabel *>(&cachedApart), &plainApart}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMargin(5);
        label->setMinimumHeight(2000);
    }
    for (int width : {40, 318, 1116})
        EXPECT_EQ(cachedApart.heightForWidth(width), plainApart.heightForWidth(width)) << "margin at " << width;
}

// A long text takes its size hints from the remembered heights: the height a
// plain label gives at the hinted width, and at least as wide as its widest
// unbreakable stretch (a path breaks after its slashes, as the layout breaks it).
TEST(HeightCachingLabel, hints_a_long_text_as_a_plain_label_would_lay_it_out)
{
    const QString prose = QStringLiteral("Some prose of the agent's reply, streaming in as it is written.\n").repeated(20);
    const QString longWord = QStringLiteral("Supercalifragilisticexpialidocious");
    for (const QString &text : {prose, prose + longWord + QStringLiteral(" and on"),
                                prose + QStringLiteral("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms")}) {
        HeightCachingLabel cached(text);
        QLabel plain(text);
        for (QLabel *label : {static_cast<QLabel *>(&cached), &plain})
            label->setWordWrap(true);
        const QSize hint = cached.sizeHint();
        EXPECT_EQ(hint.height(), plain.heightForWidth(hint.width()));
        // The width of 80 characters, where the plain label may stop at its widest line.
        EXPECT_GE(hint.width(), plain.sizeHint().width());
        EXPECT_EQ(hint.width(), plain.fontMetrics().averageCharWidth() * 80);
        EXPECT_EQ(cached.minimumSizeHint().width(), plain.minimumSizeHint().width()) << text.right(40).toStdString();
        EXPECT_LE(cached.minimumSizeHint().height(), hint.height());

        cached.setText(QStringLiteral("short again"));
        plain.setText(QStringLiteral("short again"));
        EXPECT_EQ(cached.sizeHint(), plain.sizeHint());
        EXPECT_EQ(cached.minimumSizeHint(), plain.minimumSizeHint());
    }
}

// A frame from a style sheet indents the text as QLabel does, and the hints
// of a long text still come from the remembered heights.
TEST(HeightCachingLabel, hints_a_framed_long_text_as_a_plain_label_would)
{
    const QString output = QStringLiteral("row 123456 value 0.5 path a/b/c and some words to pad it out\n").repeated(30);
    HeightCachingLabel cached(output);
    QLabel plain(output);
    for (QLabel *label : {static_cast<QLabel *>(&cached), &plain}) {
        label->setWordWrap(true);
        label->setContentsMargins(10, 10, 10, 10);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setStyleSheet(QStringLiteral("QLabel { background: #eef1f6; border-top: 1px solid #d8d8d4; }"));
        label->ensurePolished();
    }
    ASSERT_GT(cached.frameWidth(), 0);

    const QSize hint = cached.sizeHint();
    EXPECT_EQ(hint.height(), plain.heightForWidth(hint.width()));
    EXPECT_EQ(cached.minimumSizeHint().width(), plain.minimumSizeHint().width());
    EXPECT_LE(cached.minimumSizeHint().height(), hint.height());
    for (int width : {200, 480})
        EXPECT_EQ(cached.heightForWidth(width), plain.heightForWidth(width)) << width;
}

} // namespace
