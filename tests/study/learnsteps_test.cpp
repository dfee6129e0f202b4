/*
 * Tests LearnSteps, the screen sequence for learning one word. Each next() reports what the caller
 * must do and moves from the word screen to the exercise, then the analysis, then back to the
 * word. skipAllowed and boxInUse follow the current screen, and wordShown resets the sequence to
 * the word screen.
 */
#include "study/learnsteps.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

using OnNext = LearnSteps::OnNext;

TEST(LearnSteps, NextWalksWordExerciseAnalysisThenRecords) {
    LearnSteps steps;
    struct Expected {
        OnNext action;
        LearnScreen screen;
        bool skip;
        bool box;
    } walk[] = {
        {OnNext::StartExercise, LearnScreen::Exercise, true, true},
        {OnNext::Analyse, LearnScreen::Analysis, false, true},
        {OnNext::RecordWord, LearnScreen::Word, true, false},
        {OnNext::StartExercise, LearnScreen::Exercise, true, true},  // the next word, again
    };
    // A fresh sequence starts on the word screen, with skipping allowed and the box unused.
    EXPECT_EQ(steps.screen(), LearnScreen::Word);
    EXPECT_TRUE(steps.skipAllowed());
    EXPECT_FALSE(steps.boxInUse());
    for (const Expected& e : walk) {
        EXPECT_EQ(steps.next(), e.action);
        EXPECT_EQ(steps.screen(), e.screen);
        EXPECT_EQ(steps.skipAllowed(), e.skip);
        EXPECT_EQ(steps.boxInUse(), e.box);
    }
}

TEST(LearnSteps, AWordShownAgainStartsFromItsFirstScreen) {
    // A skip during the exercise, or a word that could not be written after its analysis.
    for (int presses = 0; presses < 3; ++presses) {
        LearnSteps steps;
        for (int i = 0; i < presses; ++i) steps.next();
        // Whatever screen was reached, showing the word again returns to the word screen.
        steps.wordShown();
        EXPECT_EQ(steps.screen(), LearnScreen::Word) << presses;
        EXPECT_EQ(steps.next(), OnNext::StartExercise) << presses;
    }
}

}  // namespace
}  // namespace wf
