#include "render/KeptLayoutLabel.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// How a label is set around its text: margins and a style sheet.
struct Dress
{
    int inset = 0;
    QString styleSheet;
};

void setUpLike(QLabel &label, const QString &text, const Dress &dress = {})
{
    const int inset = dress.inset;
    label.setStyleSheet(dress.styleSheet);
    label.setTextFormat(Qt::PlainText);
    label.setWordWrap(true);
    label.setAlignment(Qt::AlignLeading | Qt::AlignTop);
    label.setTextInteractionFlags(Qt::NoTextInteraction);
    label.setContentsMargins(inset, inset / 2, inset, inset / 2);
    label.setMargin(inset / 2);
    label.setText(text);
}

// The label at `width` and its own height there, drawn on white.
QImage drawn(QLabel &label, int width)
{
    label.resize(width, label.heightForWidth(width));
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    label.render(&image);
    return image;
}

// What a plain QLabel measures and draws, the kept layout measures and draws
// pixel for pixel, whichever text it is given (texts it does not draw itself
// go to QLabel).
TEST(KeptLayoutLabel, measures_and_draws_as_a_plain_label)
{
    const QString prose = QStringLiteral("A reply goes on, word after word, as the agent writes it. ").repeated(40);
    const QStringList texts{
        QString(),
        QStringLiteral("one line"),
        prose,
        QStringLiteral("a line of output\n\nand one after a blank line\n").repeated(12),
        QStringLiteral("ends with a break\n"),
        QStringLiteral("\n"),
        QStringLiteral("tabs\tinside\ta line"),
        QStringLiteral("carriage\rreturns"),
        QStringLiteral("fish && chips & a label without a buddy"),
        QStringLiteral("averyveryverylongwordwithoutanyplacetobreakit").repeated(4),
        QStringLiteral("mixed 漢字 and émoji 🙂 in one paragraph ").repeated(10),
        QStringLiteral("كلمات من اليمين إلى اليسار ").repeated(10),
    };
    const QList<Dress> dresses{{}, {8, QString()}, {4, QStringLiteral("color: #2a6; padding: 3px;")}};
    for (const Dress &dress : dresses) {
        for (const QString &text : texts) {
            KeptLayoutLabel kept;
            QLabel plain;
            setUpLike(kept, text, dress);
            setUpLike(plain, text, dress);
            for (int width : {40, 180, 520, 180}) {
                const std::string where = "inset " + std::to_string(dress.inset) + " " + dress.styleSheet.toStdString()
                                          + ", width " + std::to_string(width) + ", text "
                                          + text.left(24).toStdString();
                EXPECT_EQ(kept.heightForWidth(width), plain.heightForWidth(width)) << where;
                EXPECT_TRUE(drawn(kept, width) == drawn(plain, width)) << where;
            }
        }
    }
}

// A text that grows at its end, as a revealed reply does, lays out its
// newest paragraph again and keeps the others; a text that loses its
// beginning too (the shown tail of a longer reply) lays out its first one
// as well.
TEST(KeptLayoutLabel, a_growing_text_lays_out_only_the_paragraphs_that_changed)
{
    QString text = QStringLiteral("A paragraph of the reply, long enough to wrap over a few lines at this width.\n")
                       .repeated(30)
                       .chopped(1);
    KeptLayoutLabel label;
    setUpLike(label, text);
    label.heightForWidth(300);
    int laidOut = label.paragraphsLaidOut();
    EXPECT_EQ(laidOut, 30);

    for (const QString &more : {QStringLiteral("And"), QStringLiteral(" then"), QStringLiteral(" some.")}) {
        text += more;
        label.setText(text);
        label.heightForWidth(300);
        EXPECT_EQ(label.paragraphsLaidOut(), ++laidOut) << more.toStdString();
        drawn(label, 300);
        label.setText(text); // the same text again
        label.heightForWidth(300);
        EXPECT_EQ(label.paragraphsLaidOut(), laidOut) << "painting and the same text lay out nothing more";
    }

    const int before = label.paragraphsLaidOut();
    label.setText(text.mid(10) + QStringLiteral(" More."));
    label.heightForWidth(300);
    EXPECT_EQ(label.paragraphsLaidOut(), before + 2);
    label.heightForWidth(200);
    EXPECT_EQ(label.paragraphsLaidOut(), before + 2 + 30) << "another width lays everything out again";
}

} // namespace
