// A new word in the Learn stage is shown in three screens, one after another on Next: the word
// with its meaning, the sentence exercise, then the analysis of the sentence the learner typed.
// The study window shows the screen this says and enables its buttons from it.
#pragma once

namespace wf {

enum class LearnScreen { Word, Exercise, Analysis };

class LearnSteps {
  public:
    // What the window does when Next is pressed.
    enum class OnNext { StartExercise, Analyse, RecordWord };

    LearnScreen screen() const { return m_screen; }
    // A word was put on screen (a new one, or the same one again after a failed write).
    void wordShown() { m_screen = LearnScreen::Word; }
    // Next: moves on to the following screen and says what to show there. After the analysis the
    // word is recorded, and the next word's wordShown() starts again.
    OnNext next();
    // The word can be skipped until its analysis is on screen.
    bool skipAllowed() const { return m_screen != LearnScreen::Analysis; }
    // The sentence box takes typing in the exercise only; the analysis is read-only in it.
    bool boxInUse() const { return m_screen != LearnScreen::Word; }

  private:
    LearnScreen m_screen = LearnScreen::Word;
};

}  // namespace wf
