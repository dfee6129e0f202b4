// The graded lists that ship with the program: the commonest English words with their Chinese
// meanings and word classes, in units of 50. Registering one needs no network.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vocab/builtindownload.h"
#include "vocab/referencedata.h"
#include "vocab/registration.h"

namespace wf {

struct GradedList {
    std::string_view name;                // the list's name and folder
    int words;                            // the first this many words of the file; 0: all
    std::string_view file = "graded.dat";  // under data/
};

// The graded lists, then the exam lists whose every word has a meaning read by hand.
inline constexpr GradedList kGradedLists[] = {
    {"常用英语1000词", 1000},
    {"常用英语3000词", 3000},
    {"常用英语5000词", 5000},
    {"中考词汇", 0, "exam-zk.dat"},
    {"高考词汇", 0, "exam-gk.dat"},
    {"大学英语四级词汇", 0, "exam-cet4.dat"},
    {"大学英语六级词汇", 0, "exam-cet6.dat"},
    {"考研英语词汇", 0, "exam-ky.dat"},
    {"雅思词汇", 0, "exam-ielts.dat"},
    {"托福词汇", 0, "exam-toefl.dat"},
    {"GRE词汇", 0, "exam-gre.dat"},
};
inline constexpr int kGradedUnitWords = 50;

inline constexpr std::string_view kGradedDataMissingMessage =
    "常用词库的数据文件 data/graded.dat 丢失，无法注册这个词库。";
// The same for a list of another file: "词库的数据文件 data/FILE 丢失，无法注册这个词库。"
std::string gradedDataMissingMessage(const GradedList& list);

// data/graded.dat and the exam lists' files: "word---marks meaning" lines, commonest first, such
// as "apple---n. 苹果"; the marks are word-class keys, each ending with ".".
std::filesystem::path gradedWordsFile(std::string_view file = "graded.dat");

// The words of the file, commonest first. Each mark found in the word-class table becomes
// key + "-" + label in wc, as a built-in list records it; mp3 stays empty.
std::vector<BuiltInWord> loadGradedWords(const std::vector<WordClass>& classes,
                                         std::string_view file = "graded.dat");

RegistrationOutcome registerGradedList(const GradedList& list,
                                       const std::vector<WordClass>& classes,
                                       const RegistrationContext& context);

}  // namespace wf
