/*
 * Finds the daily sentence for a date. It first tries today's answer kept in the cache folder.
 * Otherwise, when the connectivity check passes, it fetches the service's answer, keeps it
 * GB18030-encoded with its recording beside it, and shows it. Otherwise, offline, it falls back to
 * the date's own kept answer or one drawn at random from the kept files. The helpers read a
 * service body into the shown answer and a recording address, build the label with regular
 * expressions, and validate a date text before it reaches a file name or an address.
 */
#include "online/dailysentence.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <vector>

#include "home/programfolder.h"
#include "online/regexobject.h"
#include "online/scriptobject.h"
#include "online/webpageaccess.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/fileio.h"
#include "platform/random.h"

namespace wf {
namespace {

// Used with patterns such as "content":"(.*?)". The lazy group stops at the first quote that
// follows, so {"content":"Hi","note":"x"} yields Hi.
std::string firstGroup(std::string_view pattern, std::string_view text) {
    RegexObject regex;
    regex.Execute(pattern, text);
    return regex.SubMatchText(1, 1);
}

std::filesystem::path answerPath(const std::filesystem::path& folder, std::string_view date) {
    return folder / (std::string(date) + ".ht");
}

// A kept answer; nothing when the file is missing, unreadable or empty (an empty answer would
// only stand in the way of a fetch).
std::optional<std::string> readAnswer(const std::filesystem::path& path) {
    std::optional<std::string> bytes = readFileBytes(path);
    if (!bytes || bytes->empty()) return std::nullopt;
    // Answers are written GB18030-encoded by FetchDailySentence, so they are decoded on read.
    return decodeGb18030Lenient(*bytes);
}

DailySentence fromAnswer(DailySentence::From from, std::string date, std::string answer,
                         const std::filesystem::path& folder) {
    DailySentence sentence;
    sentence.from = from;
    sentence.labelText = dailySentenceLabel(answer);
    sentence.answer = std::move(answer);
    std::error_code ec;
    // A missing file sets ec, which only makes hasRecording false. A zero-byte file does not count
    // as a recording.
    const auto size = std::filesystem::file_size(dailyRecordingPath(folder, date), ec);
    sentence.hasRecording = !ec && size > 0;
    sentence.date = std::move(date);
    return sentence;
}

// The service answers small texts; a recording is a few hundred kilobytes.
TransferLimits dailyLimits(std::stop_token stop, std::size_t maxBytes) {
    // A transfer fails when it gets no connection within 10 s, when it moves under 1 byte/s for 20
    // s, or when it runs past 120 s overall.
    TransferLimits limits;
    limits.connectSeconds = 10;
    limits.stallSeconds = 20;
    limits.totalSeconds = 120;
    limits.maxBodyBytes = maxBytes;
    limits.stop = std::move(stop);
    return limits;
}

// The body when the whole of it came with a success status; otherwise nothing, so that an error
// page or half a recording is never kept as the real thing.
std::optional<std::string> fetchWhole(const std::string& url, TransferLimits limits) {
    WebPageRequest request;
    request.limits = std::move(limits);
    std::string body = WebPageAccess(url, request);
    // Checking the stop token here means a transfer cut short by a stop is not kept even if some
    // body arrived. Only statuses 200–299 with a non-empty body pass.
    if (request.limits.stop.stop_requested() || !request.complete || request.status < 200 ||
        request.status >= 300 || body.empty()) {
        return std::nullopt;
    }
    return body;
}

// The names of the kept answers, sorted so that a draw from a fixed source picks the same one.
std::vector<std::filesystem::path> keptAnswers(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> answers;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing; the loop simply
    // ends with what it collected.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() == ".ht" && it->is_regular_file(ec)) answers.push_back(path);
    }
    // YYYY-MM-DD names sort in calendar order.
    std::sort(answers.begin(), answers.end());
    return answers;
}

}  // namespace

std::string TodayText(const Clock& clock) {
    const LocalTime now = clock.now();
    char text[32];
    // The zero padding turns 5 March 2018 into "2018-03-05", the form isDateText accepts.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
    return text;
}

bool isDateText(std::string_view text) {
    // Example: "2023-02-29" passes the shape checks with parts 2023, 2 and 29, but ok() is false
    // because 2023 is not a leap year; "2024-02-29" passes.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        for (std::size_t k = starts[i]; k < starts[i] + lengths[i]; ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
            parts[i] = parts[i] * 10 + (text[k] - '0');
        }
    }
    // std::chrono accepts year 0 as valid, so year 0000 must be refused here.
    if (parts[0] < 1) return false;
    const std::chrono::year_month_day day{std::chrono::year(parts[0]),
                                          std::chrono::month(static_cast<unsigned>(parts[1])),
                                          std::chrono::day(static_cast<unsigned>(parts[2]))};
    return day.ok();
}

std::string dailySentenceLabel(std::string_view answer) {
    // Each field is searched on its own, so their order in the answer does not matter.
    return firstGroup(R"re("content":"(.*?)")re", answer) + "\r\n" +
           firstGroup(R"re("note":"(.*?)")re", answer) + "\r\n" +
           firstGroup(R"re("translation":"(.*?)")re", answer) +
           "\r\n更新时间:" + firstGroup(R"re("dateline":"(.*?)")re", answer);
}

ServiceAnswer readServiceAnswer(std::string_view body) {
    ServiceAnswer read;
    // The UTF-8 body is converted to the program's narrow encoding before its escapes are
    // converted. The result is both kept and shown.
    read.answer = ConvertEscapes(Utf8ToAnsi(body), "to16un");
    // The conversion turned each escaped "/" into "%/".
    std::string tts = firstGroup(R"re("tts":"(.*?)")re", read.answer);
    tts.erase(std::remove(tts.begin(), tts.end(), '%'), tts.end());
    read.recording = webAddress({}, tts);
    return read;
}

std::filesystem::path dailyCacheFolder() {
    return tempFolder() / "daily";
}

std::filesystem::path dailyRecordingPath(const std::filesystem::path& cacheFolder,
                                         std::string_view date) {
    return cacheFolder / (std::string(date) + ".mp3");
}

std::optional<DailySentence> cachedDailySentence(const std::filesystem::path& cacheFolder,
                                                 std::string_view dateText,
                                                 std::string_view todayText) {
    // Only the date equal to today uses this path. For any other date it gives nothing even when
    // that date's file exists, so online callers fetch it anew.
    if (dateText != todayText || !isDateText(dateText)) return std::nullopt;
    std::optional<std::string> answer = readAnswer(answerPath(cacheFolder, dateText));
    if (!answer) return std::nullopt;
    return fromAnswer(DailySentence::From::TodaysCache, std::string(dateText), std::move(*answer),
                      cacheFolder);
}

DailySentence FetchDailySentence(std::string_view dateText, std::string_view todayText,
                                 const DailySentenceSource& source) {
    // The date names files and goes into an address: only a real date does.
    if (!isDateText(dateText)) return {};
    const std::filesystem::path& folder = source.cacheFolder;
    std::error_code ec;
    // Errors are ignored here; a folder that is missing only makes later reads miss.
    std::filesystem::create_directories(folder, ec);

    // Today's kept answer wins even online, so once today's fetch has succeeded the service is not
    // asked again that day.
    if (auto today = cachedDailySentence(folder, dateText, todayText)) return *today;
    if (source.stop.stop_requested()) return {};

    const std::string date(dateText);
    // An unset isConnected counts as offline.
    if (source.isConnected && source.isConnected()) {
        if (source.apiAddress.empty() || source.stop.stop_requested()) return {};
        std::optional<std::string> body = fetchWhole(source.apiAddress + "/dsapi/?date=" + date,
                                                     dailyLimits(source.stop, 1u << 20));
        if (!body) return {};
        ServiceAnswer read = readServiceAnswer(*body);
        // A stop that arrives during the fetch returns before anything is written.
        if (read.answer.empty() || source.stop.stop_requested()) return {};
        // The answer is written before the recording is fetched, so a failed or stopped recording
        // fetch still leaves the answer kept.
        writeFileAtomically(answerPath(folder, date), encodeGb18030(read.answer));
        if (read.recording) {
            // 16u << 20 is 16 MiB. When this fetch fails, the answer is still returned, and
            // hasRecording reflects any file already there.
            if (auto recording = fetchWhole(*read.recording, dailyLimits(source.stop, 16u << 20))) {
                writeFileAtomically(dailyRecordingPath(folder, date), *recording);
            }
        }
        return fromAnswer(DailySentence::From::Service, date, std::move(read.answer), folder);
    }

    // Offline: the date's own kept answer, else any kept one.
    DailySentence sentence;
    if (std::optional<std::string> own = readAnswer(answerPath(folder, date))) {
        sentence = fromAnswer(DailySentence::From::OtherCache, date, std::move(*own), folder);
    } else if (std::vector<std::filesystem::path> kept = keptAnswers(folder); !kept.empty()) {
        SystemRandom fallback;
        Random& random = source.random ? *source.random : fallback;
        // Example: with 3 kept files and a draw of 2, the index is 1, the second name in sorted
        // order. The clamp moves any draw outside 1..3 onto the first or last file.
        const int pick = random.uniform(1, static_cast<int>(kept.size()));
        const std::filesystem::path& path =
            kept[static_cast<std::size_t>(std::clamp(pick, 1, static_cast<int>(kept.size())) - 1)];
        if (std::optional<std::string> answer = readAnswer(path)) {
            // The date reported is the file's stem, for example "2019-06-01" from 2019-06-01.ht,
            // not the date asked for.
            sentence = fromAnswer(DailySentence::From::OtherCache, path.stem().string(),
                                  std::move(*answer), folder);
        }
    }
    // Set even when no kept answer was found, so the caller can tell "offline" from other empty
    // results.
    sentence.offline = true;
    return sentence;
}

}  // namespace wf
