// The program's font: Latin letters from a Latin font, Chinese from the CJK font. The shipped
// CJK font claims the tone-marked vowels of pinyin (ǎ ǐ ǒ ǔ) and draws them blank, and has no
// IPA letters, so the Latin font must come first.
#pragma once

#include <QStringList>

namespace wf {

// The families tried in order for every character.
QStringList readableFontFamilies();

// Sets the application font's families; call once the application exists.
void useReadableFonts();

}  // namespace wf
