#include "study/pronunciation.h"


#include <condition_variable>
#include <mutex>
#include <system_error>

#include "online/curlapi.h"
#include "online/enginetext.h"
#include "platform/audio/mcicommands.h"
#include "platform/fileio.h"
#include "study/speechrecorder.h"
#include "vocab/vocabtree.h"

namespace wf {
namespace {

std::filesystem::path thinkMusic(const std::filesystem::path& dataFolder) {
    return dataFolder / "music" / "later.mp3";
}

// A recording is stored whole or not at all: under a temporary name, then renamed.
bool storeRecording(const std::filesystem::path& cache, const std::string& bytes) {
    if (bytes.empty() || bytes.size() > kMaxRecordingBytes) return false;
    std::error_code ec;
    std::filesystem::create_directories(cache.parent_path(), ec);
    return writeFileAtomically(cache, bytes);
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

// A word's job is asked to stop when the next word's starts, but may still be running while the
// next one plays. What a job does to the listening alias or the voice happens under this lock,
// after a last look at its stop, so that a stopped job never closes or replaces the next word's
// sound with its own.
std::mutex& listeningMutex() {
    static std::mutex mutex;
    return mutex;
}

bool closeListening(const std::stop_token& stop) {
    std::lock_guard lock(listeningMutex());
    if (stop.stop_requested()) return false;
    mciClose(kListeningAlias);
    return true;
}

bool playListening(const std::string& what, const std::stop_token& stop, bool closeFirst = false) {
    std::lock_guard lock(listeningMutex());
    if (stop.stop_requested()) return false;
    if (closeFirst) mciClose(kListeningAlias);
    return mciPlay(what, kListeningAlias);
}

}  // namespace

int recordingNumber(std::string_view entryName, int position) {
    constexpr std::string_view prefix = "word";
    if (entryName.size() <= prefix.size() || entryName.substr(0, prefix.size()) != prefix) {
        return position;
    }
    int number = 0;
    for (char c : entryName.substr(prefix.size())) {
        if (c < '0' || c > '9' || number > 100000000) return position;
        number = number * 10 + (c - '0');
    }
    return number > 0 ? number : position;
}

std::int64_t fileSizeKb(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return -1;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return -1;
    return static_cast<std::int64_t>((size + 1023) / 1024);
}

bool recordingPresent(const std::filesystem::path& path) {
    return fileSizeKb(path) >= 1;
}

bool isWebAddress(std::string_view text) {
    const auto startsWith = [&](std::string_view prefix) {
        if (text.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const char c = text[i];
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

std::filesystem::path accentRecordingPath(std::string_view list, int unit, int position,
                                          Accent accent) {
    return unitFolder(list, unit) / ("unit" + std::to_string(position) +
                                     (accent == Accent::American ? "-am.mp3" : "-en.mp3"));
}

std::string voiceServiceAddress(std::string_view base, std::string_view text, Accent accent) {
    std::string encoded;
    if (char* escaped = libcurl::easy_escape(nullptr, text.data(), static_cast<int>(text.size()))) {
        encoded = escaped;
        libcurl::free(escaped);
    }
    return std::string(base) + "/dictvoice?audio=" + encoded +
           (accent == Accent::American ? "&type=1" : "&type=2");
}

std::vector<std::string> spellingFiles(std::string_view word,
                                       const std::filesystem::path& dataFolder) {
    const std::filesystem::path folder = dataFolder / "word";
    std::vector<std::string> files;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (i % 3 == 0) files.push_back((folder / "0.mp3").string());
        const unsigned byte = static_cast<unsigned char>(word[i]);
        files.push_back((folder / (std::to_string(byte) + ".mp3")).string());
    }
    return files;
}

bool playRecordedPronunciation(const std::string& mp3) {
    if (mp3.empty()) return false;
    return mciPlay(isWebAddress(mp3) ? mp3 : storedFilePath(mp3).string(), kRecordedAlias);
}

bool recordedPronunciationPlaying() {
    return mciPlaying(kRecordedAlias);
}

void stopRecordedPronunciation() {
    mciClose(kRecordedAlias);
}

void startThinkMusic(const std::filesystem::path& dataFolder) {
    mciPlay(thinkMusic(dataFolder).string(), kThinkMusicAlias);
}

void keepThinkMusicPlaying(const std::filesystem::path& dataFolder) {
    const int length = mciLength(kThinkMusicAlias);
    if (length > 0 && mciPosition(kThinkMusicAlias) == length) {
        mciPlay(thinkMusic(dataFolder).string(), kThinkMusicAlias);
    }
}

void stopThinkMusic() {
    mciClose(kThinkMusicAlias);
}

std::optional<std::string> pronounceWord(const PronunciationJob& job,
                                         const PronunciationServices& services,
                                         std::stop_token stop) {
    {
        // The cue first, then the word: one sound at a time. A stop ends the wait at once.
        std::mutex waiting;
        std::condition_variable_any cueEnded;
        std::unique_lock lock(waiting);
        cueEnded.wait_until(lock, stop, job.soundFrom, [] { return false; });
    }
    if (!closeListening(stop)) return std::nullopt;
    const std::string cache = job.cache.string();
    const bool cached = recordingPresent(job.cache);
    std::optional<bool> connected;
    const auto online = [&] {
        if (!connected) connected = services.isConnected && services.isConnected();
        return *connected;
    };
    // A spoken recording stands in only until the real one can be downloaded, and is said again
    // when the voice has changed since.
    const std::optional<std::string> spokenWith =
        cached ? spokenRecordingVoice(job.cache) : std::nullopt;
    const bool otherVoice = spokenWith && services.recorder && !services.recorder->voice().empty() &&
                            *spokenWith != services.recorder->voice();
    if (cached && !otherVoice && !(isWebAddress(job.mp3) && spokenWith && online())) {
        if (!playListening(cache, stop) && stop.stop_requested()) return std::nullopt;
        return cache;
    }
    if (stop.stop_requested()) return std::nullopt;

    if (isWebAddress(job.mp3) && online()) {
        // The address plays at once; the download fills the cache meanwhile.
        const bool playing = playListening(job.mp3, stop);
        std::string bytes = services.download ? services.download(job.mp3, stop) : std::string();
        if (stop.stop_requested()) return std::nullopt;
        // Only a recording is kept: an error page answered with 200 is not one.
        if (looksLikeMp3(bytes) && storeRecording(job.cache, bytes)) return cache;
        if (cached) {
            // The spoken recording stays until a download succeeds.
            if (!playing) playListening(cache, stop);
            return cache;
        }
        // Heard but not kept; the next showing tries again.
        if (playing) return std::nullopt;
        // Nothing came: the word is said instead, as when there is no network.
    } else if (!job.mp3.empty() && !isWebAddress(job.mp3) &&
               recordingPresent(storedFilePath(job.mp3)) &&
               !(otherVoice && sameFile(job.mp3, job.cache))) {
        // A recording kept elsewhere on this machine plays from there.
        playListening(storedFilePath(job.mp3).string(), stop);
        return std::nullopt;
    }

    {
        std::lock_guard lock(listeningMutex());
        if (stop.stop_requested()) return std::nullopt;
        if (services.speakEnglish) services.speakEnglish(job.en);
    }
    if (!services.recorder || job.en.empty()) return std::nullopt;
    std::optional<std::string> spoken = services.recorder->record(job.en, stop);
    if (!spoken || stop.stop_requested()) return std::nullopt;
    if (!storeRecording(job.cache, *spoken)) return std::nullopt;
    return cache;
}

bool playAccentRecording(const AccentJob& job, const PronunciationServices& services,
                         std::stop_token stop) {
    if (recordingPresent(job.cache)) return playListening(job.cache.string(), stop, true);
    if (job.text.empty() || IsChineseText(job.text) || job.serviceBase.empty()) return false;
    std::string bytes = services.download
                            ? services.download(
                                  voiceServiceAddress(job.serviceBase, job.text, job.accent), stop)
                            : std::string();
    if (stop.stop_requested() || !looksLikeMp3(bytes) || !storeRecording(job.cache, bytes)) {
        return false;
    }
    return playListening(job.cache.string(), stop, true);
}

void PronunciationWorker::start(PronunciationJob job, std::function<void(std::string)> done) {
    m_slot.start([this, job = std::move(job), done = std::move(done)](std::stop_token stop) {
        std::optional<std::string> mp3 = pronounceWord(job, m_services, stop);
        if (mp3 && !stop.stop_requested() && done) done(std::move(*mp3));
    });
}

void PronunciationWorker::startAccent(AccentJob job) {
    m_accentSlot.start([this, job = std::move(job)](std::stop_token stop) {
        playAccentRecording(job, m_services, stop);
    });
}

}  // namespace wf
