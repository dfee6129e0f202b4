// The daily sentence: an English sentence with its translation, a note and a recording, taken
// from the daily-sentence service and kept per date in temp/daily/ (DATE.ht holds the answer,
// DATE.mp3 its recording). Files there are never deleted.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace wf {

class Clock;
class Random;

// Today as the date text of the daily sentence: "2018-03-05".
std::string TodayText(const Clock& clock);

// True for a date text of the form YYYY-MM-DD that names a real day. A date the user types goes
// into an address and a file name only when it passes.
bool isDateText(std::string_view text);

// What the label shows for an answer: content, note, translation and "更新时间:" + dateline on
// four lines (CR LF); a field the answer lacks stays empty.
std::string dailySentenceLabel(std::string_view answer);

// A body of the service as the answer that is kept and shown (escapes converted) and the address
// of its recording, when it names an http(s) one.
struct ServiceAnswer {
    std::string answer;
    std::optional<std::string> recording;
};
ServiceAnswer readServiceAnswer(std::string_view body);

// The program folder's temp/daily/.
std::filesystem::path dailyCacheFolder();

struct DailySentenceSource {
    std::filesystem::path cacheFolder;
    std::string apiAddress;             // base address of the service, no trailing "/"
    std::function<bool()> isConnected;  // the connectivity check
    Random* random = nullptr;           // picks the cached answer shown offline
    std::stop_token stop;               // ends a running fetch; nothing is kept then
};

struct DailySentence {
    enum class From {
        Nothing,      // no answer: the label stays as it is
        TodaysCache,  // today's answer, fetched earlier today
        Service,      // fetched now and kept
        OtherCache,   // offline: an answer kept on another day
    };
    From from = From::Nothing;
    std::string date;       // the date whose answer and recording these are
    std::string answer;     // the service's answer after escape conversion
    std::string labelText;  // empty exactly when there is no answer
    bool offline = false;   // the connectivity check failed
    bool hasRecording = false;
};

// Today's kept answer, or nothing: read without any network, so the window can show it at once.
std::optional<DailySentence> cachedDailySentence(const std::filesystem::path& cacheFolder,
                                                 std::string_view dateText,
                                                 std::string_view todayText);

// The daily sentence of dateText (a date text that passed isDateText): today's kept answer;
// else, online, the service's answer for that date, kept with its recording; else, offline, the
// date's own kept answer or a kept one picked at random.
DailySentence FetchDailySentence(std::string_view dateText, std::string_view todayText,
                                 const DailySentenceSource& source);

// The recording of a date in the cache, whether or not it exists.
std::filesystem::path dailyRecordingPath(const std::filesystem::path& cacheFolder,
                                         std::string_view date);

}  // namespace wf
