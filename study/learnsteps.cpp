/*
 * Steps the Learn screens in a fixed cycle, saying on each Next what the window must do.
 */
#include "study/learnsteps.h"

namespace wf {

LearnSteps::OnNext LearnSteps::next() {
    switch (m_screen) {
        case LearnScreen::Word:
            m_screen = LearnScreen::Exercise;
            return OnNext::StartExercise;
        case LearnScreen::Exercise:
            m_screen = LearnScreen::Analysis;
            return OnNext::Analyse;
        case LearnScreen::Analysis:
            break;
    }
    // Only the Analysis case reaches here: the cycle wraps back to Word.
    m_screen = LearnScreen::Word;
    return OnNext::RecordWord;
}

}  // namespace wf
