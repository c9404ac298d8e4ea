/*
 * Clears the same small column of two labels and a spacer in two ways, one deleting the widgets
 * during the call, the other hiding them until deferred deletion.
 */
#include "chrome/ClearLayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ClearLayout, empties_the_layout_now_or_deletes_its_widgets_once_the_loop_runs)
{
    for (const bool later : {false, true}) {
        QWidget holder;
        auto *column = new QVBoxLayout(&holder);
        // QPointer turns null when its label is destroyed, which makes the moment of deletion
        // visible.
        QPointer<QLabel> first = new QLabel(QStringLiteral("first"), &holder);
        QPointer<QLabel> second = new QLabel(QStringLiteral("second"), &holder);
        column->addWidget(first);
        column->addSpacing(4);
        column->addWidget(second);
        holder.show();

        later ? clearLayoutLater(column) : clearLayout(column);
        EXPECT_EQ(column->count(), 0) << later;
        if (later) {
            ASSERT_FALSE(first.isNull());
            EXPECT_TRUE(first->isHidden());
            EXPECT_TRUE(second->isHidden());
            // No event loop runs here, so the pending deletions are delivered by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(first.isNull()) << later;
        EXPECT_TRUE(second.isNull()) << later;
    }
}

} // namespace
