/*
 * Checks the dialog that asks for a new animation's name and length, through its child widgets and
 * its two getters. Each test builds its own dialogs, finds the line edit, spin box or button box
 * by type, and works it as a user would. The modal case needs a queued click, because exec()
 * blocks.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "qt/AnimationWidgetsTestSupport.h"
#include "qt/QtNewAnimationDialog.h"

using velmaris::qt::QtNewAnimationDialog;
using namespace velmaris::testing;

namespace {
struct NewAnimationDialog : ::testing::Test {
    static void SetUpTestSuite() { qtApplication(); }
};
} // namespace

TEST_F(NewAnimationDialog, OffersANameAndALengthOf10000MsWithin0To150000)
{
    QtNewAnimationDialog dialog;
    EXPECT_EQ(dialog.size(), QSize(242, 211));
    QSpinBox* length = dialog.findChild<QSpinBox*>();
    ASSERT_TRUE(length);
    EXPECT_EQ(length->minimum(), 0);
    EXPECT_EQ(length->maximum(), 150000);
    EXPECT_EQ(dialog.getAnimationLength(), 10000);
    // 200000 is above the maximum, so the spin box clamps it and the getter gives 150000.
    length->setValue(200000);
    EXPECT_EQ(dialog.getAnimationLength(), 150000);
    EXPECT_EQ(dialog.getAnimationName(), "");
}

TEST_F(NewAnimationDialog, TheNameValidatorOnlyLimitsWhatCanBeTyped)
{
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"walk_2", "walk_2"}, {"_run", "_run"}, {"1walk", "walk"}, {"a-b c", "abc"}, {"Jump9", "Jump9"},
    };
    for (const Case& c : cases) {
        QtNewAnimationDialog dialog;
        QLineEdit* name = dialog.findChild<QLineEdit*>();
        ASSERT_TRUE(name);
        QTest::keyClicks(name, c.typed);
        EXPECT_EQ(dialog.getAnimationName(), c.kept) << c.typed;
    }
}

TEST_F(NewAnimationDialog, OkAcceptsEvenAnEmptyNameAndCancelRejects)
{
    for (QDialogButtonBox::StandardButton button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        QtNewAnimationDialog dialog;
        // Queued before exec(), the click runs once the dialog's own event loop starts; a click
        // written after exec() would not be reached while the dialog is open.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.findChild<QDialogButtonBox*>()->button(button)->click();
        });
        const int result = dialog.exec();
        EXPECT_EQ(result, button == QDialogButtonBox::Ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.getAnimationName(), "");
    }
}
