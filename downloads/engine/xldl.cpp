// The download engine behind include/xldl.h: one libcurl easy transfer per task, each on a
// detached worker thread. Records are read and written byte by byte at their fixed offsets, so
// the struct layout of the compiler never matters.
#include "downloads/engine/include/xldl.h"

#include <curl/curl.h>
#include <sys/statvfs.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Offsets of the parameter record.
constexpr std::size_t kTaskUrl = 4, kTaskUrlUnits = 2084;
constexpr std::size_t kRefUrl = 4172, kRefUrlUnits = 2084;
constexpr std::size_t kCookies = 8340, kCookiesUnits = 4096;
constexpr std::size_t kFilename = 16532, kFilenameUnits = 260;
constexpr std::size_t kSavePath = 17572, kSavePathUnits = 260;
constexpr std::size_t kIsResume = 18368;

// Offsets of the information record.
constexpr std::size_t kStat = 0, kFailCode = 4, kInfoFilename = 8, kInfoFilenameUnits = 260;
constexpr std::size_t kTotalSize = 1048, kTotalDownload = 1056, kPercent = 1064;
constexpr std::size_t kSrcTotal = 1072, kSrcUsing = 1076, kSpeed = 1152, kOriginUsable = 1164;

// A transfer that receives nothing for this long has failed; a dead server cannot keep a task
// running for ever. XLDL_STALL_SECONDS, as it is when a task is created, sets another limit.
long stallSeconds() {
    const char* text = std::getenv("XLDL_STALL_SECONDS");
    long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? value : 60L;
}
constexpr long kConnectSeconds = 30;

// What one task may take: the engine fetches word recordings, a few hundred kilobytes each, so an
// endless body or a trickle never fills the learner's disk or holds a task for ever.
// XLDL_MAX_BYTES and XLDL_TOTAL_SECONDS, as they are when a task is created, set other limits.
std::int64_t limitFromEnvironment(const char* name, std::int64_t fallback) {
    const char* text = std::getenv(name);
    const long long value = text ? std::strtoll(text, nullptr, 10) : 0;
    return value > 0 ? value : fallback;
}

std::u16string readText(const unsigned char* record, std::size_t offset, std::size_t units) {
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
        const unsigned char* at = record + offset + 2 * i;
        char16_t unit = static_cast<char16_t>(at[0] | (at[1] << 8));
        if (unit == 0) break;
        text += unit;
    }
    return text;
}

std::int32_t readInt(const unsigned char* record, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | record[offset + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(value);
}

void writeBytes(unsigned char* record, std::size_t offset, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) record[offset + static_cast<std::size_t>(i)] =
        static_cast<unsigned char>(value >> (8 * i));
}

// Cut so that the text and its terminator fit, never between the halves of a surrogate pair.
void writeText(unsigned char* record, std::size_t offset, std::size_t units,
               const std::u16string& text) {
    std::size_t length = std::min(text.size(), units - 1);
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 &&
        text[length - 1] <= 0xDBFF) {
        --length;
    }
    for (std::size_t i = 0; i < length; ++i) writeBytes(record, offset + 2 * i, text[i], 2);
    writeBytes(record, offset + 2 * length, 0, 2);
}

// UTF-16 to UTF-8 through the standard library's path conversion; nothing for bad text.
std::optional<std::string> utf8Of(const std::u16string& text) {
    try {
        return std::filesystem::path(text).string();
    } catch (...) {
        return std::nullopt;
    }
}

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

struct Progress {
    int stat = XL_STAT_STOPPED;
    int failCode = 0;
    std::int64_t totalSize = 0;
    std::int64_t downloaded = 0;
    std::int64_t speed = 0;
    bool originUsable = false;
};

struct Task {
    std::string url;
    std::string referrer;
    std::string cookies;
    std::filesystem::path folder;
    std::string fileName;
    std::u16string fileName16;
    bool resume = true;
    long stallSeconds = 60;
    std::int64_t maxBytes = 8 << 20;
    long totalSeconds = 300;
    // Left free beside the size limit, so that the learner's own files can still be written.
    std::int64_t reserveBytes = 16 << 20;

    std::mutex mutex;
    Progress progress;
};

struct Engine {
    std::mutex mutex;
    std::map<std::uint32_t, std::shared_ptr<Task>> tasks;
    std::uint32_t lastHandle = 0;
};

// Never destroyed: a worker may still be running while the process exits.
Engine& engine() {
    static Engine* instance = new Engine;
    return *instance;
}

void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::shared_ptr<Task> findTask(std::uint32_t handle) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    auto it = e.tasks.find(handle);
    return it == e.tasks.end() ? nullptr : it->second;
}

// Whether the part file's disk has that many bytes free for an ordinary user; a disk that cannot
// be asked counts as having room, and the write itself will tell.
bool roomFor(const std::filesystem::path& folder, std::int64_t bytes) {
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0) return true;
    const auto available = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    return available >= static_cast<unsigned long long>(bytes);
}

// One transfer into the part file; everything it learns goes into the task's progress.
class Transfer {
  public:
    Transfer(Task& task, std::filesystem::path partPath)
        : m_task(task), m_partPath(std::move(partPath)) {}
    ~Transfer() {
        if (m_file) std::fclose(m_file);
        if (m_curl) curl_easy_cleanup(m_curl);
    }

    // Runs the transfer; true when the whole body is in the part file.
    bool run(std::int64_t resumeFrom) {
        m_resumeFrom = resumeFrom;
        if (!roomFor(m_partPath.parent_path(), m_task.maxBytes + m_task.reserveBytes)) {
            return fail(XL_FAIL_NO_SPACE);
        }
        m_file = std::fopen(m_partPath.c_str(), resumeFrom > 0 ? "ab" : "wb");
        if (!m_file) return fail(XL_FAIL_FILE);
        m_curl = curl_easy_init();
        if (!m_curl) return fail(XL_FAIL_CURL_BASE + static_cast<int>(CURLE_FAILED_INIT));
        curl_easy_setopt(m_curl, CURLOPT_URL, m_task.url.c_str());
        // Web addresses only, also after a redirect: never file://, dict:// or gopher://.
        curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, m_task.totalSeconds);
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, m_task.stallSeconds);
        curl_easy_setopt(m_curl, CURLOPT_USERAGENT, "Wordfern");
        if (!m_task.referrer.empty()) curl_easy_setopt(m_curl, CURLOPT_REFERER, m_task.referrer.c_str());
        if (!m_task.cookies.empty()) curl_easy_setopt(m_curl, CURLOPT_COOKIE, m_task.cookies.c_str());
        if (resumeFrom > 0) {
            curl_easy_setopt(m_curl, CURLOPT_RESUME_FROM_LARGE,
                             static_cast<curl_off_t>(resumeFrom));
        }
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Transfer::onData);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);

        CURLcode code = curl_easy_perform(m_curl);
        long status = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t speed = 0;
        curl_easy_getinfo(m_curl, CURLINFO_SPEED_DOWNLOAD_T, &speed);
        {
            std::lock_guard lock(m_task.mutex);
            m_task.progress.speed = speed;
        }
        if (code == CURLE_RANGE_ERROR || status == 416) m_rangeRefused = true;
        if (m_httpError) return fail(static_cast<int>(m_httpError));
        if (m_fileError) return fail(XL_FAIL_FILE);
        if (m_tooLarge) return fail(XL_FAIL_TOO_LARGE);
        if (code == CURLE_OPERATION_TIMEDOUT && m_started) return fail(XL_FAIL_TOO_SLOW);
        if (code != CURLE_OK) {
            return fail(code == CURLE_PARTIAL_FILE ? XL_FAIL_INCOMPLETE : XL_FAIL_CURL_BASE + static_cast<int>(code));
        }
        if (status >= 400) return fail(static_cast<int>(status));
        if (std::fflush(m_file) != 0 || std::fclose(m_file) != 0) {
            m_file = nullptr;
            return fail(XL_FAIL_FILE);
        }
        m_file = nullptr;
        std::lock_guard lock(m_task.mutex);
        Progress& p = m_task.progress;
        p.originUsable = true;  // also for an empty body, which never reached onData
        if (p.totalSize > 0 && p.downloaded != p.totalSize) return failLocked(XL_FAIL_INCOMPLETE);
        p.totalSize = p.downloaded;
        return true;
    }

    bool rangeRefused() const { return m_rangeRefused; }
    bool overLimit() const { return m_tooLarge; }

  private:
    bool fail(int code) {
        std::lock_guard lock(m_task.mutex);
        return failLocked(code);
    }
    bool failLocked(int code) {
        m_task.progress.failCode = code;
        return false;
    }

    // The first bytes of an answer decide what the part file becomes: an error page is never
    // written. libcurl itself refuses an answer to a range request that carries no range, so
    // a body that comes continues the part file.
    bool beginBody() {
        long status = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        if (status == 416) {
            m_rangeRefused = true;
            m_httpError = status;
            return false;
        }
        if (status >= 400) {
            m_httpError = status;
            return false;
        }
        std::lock_guard lock(m_task.mutex);
        m_task.progress.originUsable = true;
        m_task.progress.downloaded = m_resumeFrom;
        m_offset = m_resumeFrom;
        return true;
    }

    static std::size_t onData(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        std::size_t bytes = size * count;
        if (!t->m_started) {
            long status = 0;
            curl_easy_getinfo(t->m_curl, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 300 && status < 400) return bytes;  // a redirect on the way
            t->m_started = true;
            if (!t->beginBody()) return 0;
        }
        if (t->m_offset + t->m_written + static_cast<std::int64_t>(bytes) > t->m_task.maxBytes) {
            t->m_tooLarge = true;
            return 0;
        }
        t->m_written += static_cast<std::int64_t>(bytes);
        if (std::fwrite(data, 1, bytes, t->m_file) != bytes) {
            t->m_fileError = true;
            return 0;
        }
        std::lock_guard lock(t->m_task.mutex);
        t->m_task.progress.downloaded += static_cast<std::int64_t>(bytes);
        return bytes;
    }

    static int onProgress(void* self, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        // libcurl counts a resumed transfer from the range start.
        if (total > 0 && t->m_started && t->m_total != t->m_offset + total) {
            t->m_total = t->m_offset + total;
            std::lock_guard lock(t->m_task.mutex);
            t->m_task.progress.totalSize = t->m_total;
        }
        // The speed is an average: a few updates a second are enough.
        auto now = std::chrono::steady_clock::now();
        if (now - t->m_speedUpdated >= std::chrono::milliseconds(250)) {
            t->m_speedUpdated = now;
            curl_off_t speed = 0;
            curl_easy_getinfo(t->m_curl, CURLINFO_SPEED_DOWNLOAD_T, &speed);
            std::lock_guard lock(t->m_task.mutex);
            t->m_task.progress.speed = speed;
        }
        return 0;
    }

    Task& m_task;
    std::filesystem::path m_partPath;
    std::FILE* m_file = nullptr;
    CURL* m_curl = nullptr;
    std::int64_t m_resumeFrom = 0;
    std::int64_t m_offset = 0;
    std::int64_t m_total = 0;
    std::chrono::steady_clock::time_point m_speedUpdated = std::chrono::steady_clock::now();
    std::int64_t m_written = 0;
    bool m_started = false;
    bool m_tooLarge = false;
    bool m_fileError = false;
    bool m_rangeRefused = false;
    long m_httpError = 0;
};

void setStat(Task& task, int stat) {
    std::lock_guard lock(task.mutex);
    task.progress.stat = stat;
}

void runTask(const std::shared_ptr<Task>& task) {
    setStat(*task, XL_STAT_RUNNING);
    std::error_code ec;
    std::filesystem::create_directories(task->folder, ec);
    const std::filesystem::path finalPath = task->folder / task->fileName;
    const std::filesystem::path partPath = task->folder / (task->fileName + ".part");

    std::int64_t resumeFrom = 0;
    if (task->resume) {
        auto size = std::filesystem::file_size(partPath, ec);
        if (!ec) resumeFrom = static_cast<std::int64_t>(size);
    }
    bool complete = false;
    bool rangeRefused = false;
    bool overLimit = false;
    {
        Transfer transfer(*task, partPath);
        complete = transfer.run(resumeFrom);
        rangeRefused = !complete && resumeFrom > 0 && transfer.rangeRefused();
        overLimit = transfer.overLimit();
    }
    if (rangeRefused) {
        // The part file does not fit the file the server has now: start it over.
        Transfer again(*task, partPath);
        complete = again.run(0);
    }
    if (complete) {
        std::filesystem::rename(partPath, finalPath, ec);
        if (ec) complete = false;
    } else if (overLimit || [&] {
                   std::lock_guard lock(task->mutex);
                   return task->progress.failCode == XL_FAIL_TOO_SLOW;
               }()) {
        std::filesystem::remove(partPath, ec);  // no later start may grow it further
    } else if (std::filesystem::file_size(partPath, ec) == 0 && !ec) {
        std::filesystem::remove(partPath, ec);  // nothing worth resuming
    }
    std::lock_guard lock(task->mutex);
    Progress& p = task->progress;
    if (complete) {
        p.failCode = 0;
        p.stat = XL_STAT_COMPLETE;
    } else {
        if (p.failCode == 0) p.failCode = XL_FAIL_FILE;
        p.stat = XL_STAT_FAILED;
    }
}

void* workerMain(void* argument) {
    std::unique_ptr<std::shared_ptr<Task>> task(static_cast<std::shared_ptr<Task>*>(argument));
    try {
        runTask(*task);
    } catch (...) {
        std::lock_guard lock((*task)->mutex);
        (*task)->progress.stat = XL_STAT_FAILED;
        if ((*task)->progress.failCode == 0) (*task)->progress.failCode = XL_FAIL_FILE;
    }
    return nullptr;
}

// A detached thread with a modest stack: a unit's fifty downloads then fit the C library's cache
// of thread stacks, and starting and ending them maps and unmaps no memory.
bool startWorker(const std::shared_ptr<Task>& task) {
    constexpr std::size_t kStackBytes = 512 * 1024;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, kStackBytes);
    auto* argument = new std::shared_ptr<Task>(task);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, &workerMain, argument);
    pthread_attr_destroy(&attributes);
    if (failed) delete argument;
    return !failed;
}

}  // namespace

#define XL_EXPORT __attribute__((visibility("default")))

extern "C" {

XL_EXPORT int XL_Init(void) {
    initCurl();
    return 1;
}

XL_EXPORT uint32_t XL_CreateTask(const void* taskParam) {
    try {
        if (!taskParam) return 0;
        initCurl();
        const auto* record = static_cast<const unsigned char*>(taskParam);
        auto task = std::make_shared<Task>();
        auto url = utf8Of(readText(record, kTaskUrl, kTaskUrlUnits));
        auto referrer = utf8Of(readText(record, kRefUrl, kRefUrlUnits));
        auto cookies = utf8Of(readText(record, kCookies, kCookiesUnits));
        task->fileName16 = readText(record, kFilename, kFilenameUnits);
        auto fileName = utf8Of(task->fileName16);
        auto folder = utf8Of(readText(record, kSavePath, kSavePathUnits));
        if (!url || !referrer || !cookies || !fileName || !folder) return 0;
        if (url->empty() || folder->empty() || !isPlainFileName(*fileName)) return 0;
        task->url = *url;
        task->referrer = *referrer;
        task->cookies = *cookies;
        task->fileName = *fileName;
        task->folder = *folder;
        task->resume = readInt(record, kIsResume) != 0;
        task->stallSeconds = stallSeconds();
        task->maxBytes = limitFromEnvironment("XLDL_MAX_BYTES", task->maxBytes);
        task->totalSeconds = static_cast<long>(
            limitFromEnvironment("XLDL_TOTAL_SECONDS", task->totalSeconds));
        task->reserveBytes = limitFromEnvironment("XLDL_RESERVE_BYTES", task->reserveBytes);

        Engine& e = engine();
        std::lock_guard lock(e.mutex);
        std::uint32_t handle = ++e.lastHandle;
        if (handle == 0) handle = ++e.lastHandle;  // 0 is never a task
        e.tasks[handle] = std::move(task);
        return handle;
    } catch (...) {
        return 0;
    }
}

XL_EXPORT int XL_StartTask(uint32_t handle) {
    try {
        std::shared_ptr<Task> task = findTask(handle);
        if (!task) return 0;
        {
            std::lock_guard lock(task->mutex);
            int stat = task->progress.stat;
            if (stat != XL_STAT_STOPPED && stat != XL_STAT_FAILED) return 1;  // under way or done
            task->progress = Progress{};
            task->progress.stat = XL_STAT_STARTING;
        }
        if (!startWorker(task)) {
            std::lock_guard lock(task->mutex);
            task->progress.stat = XL_STAT_FAILED;
            task->progress.failCode = XL_FAIL_FILE;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

XL_EXPORT int XL_QueryTaskInfoEx(uint32_t handle, void* taskInfo) {
    try {
        if (!taskInfo) return 0;
        std::shared_ptr<Task> task = findTask(handle);
        if (!task) return 0;
        Progress p;
        {
            std::lock_guard lock(task->mutex);
            p = task->progress;
        }
        auto* record = static_cast<unsigned char*>(taskInfo);
        std::memset(record, 0, XL_TASK_INFO_SIZE);
        writeBytes(record, kStat, static_cast<std::uint32_t>(p.stat), 4);
        writeBytes(record, kFailCode, static_cast<std::uint32_t>(p.failCode), 4);
        writeText(record, kInfoFilename, kInfoFilenameUnits, task->fileName16);
        writeBytes(record, kTotalSize, static_cast<std::uint64_t>(p.totalSize), 8);
        writeBytes(record, kTotalDownload, static_cast<std::uint64_t>(p.downloaded), 8);
        float percent = p.stat == XL_STAT_COMPLETE ? 1.0f
                        : p.totalSize > 0
                            ? static_cast<float>(static_cast<double>(p.downloaded) /
                                                 static_cast<double>(p.totalSize))
                            : 0.0f;
        std::uint32_t percentBits = 0;
        std::memcpy(&percentBits, &percent, sizeof percentBits);
        writeBytes(record, kPercent, percentBits, 4);
        bool running = p.stat == XL_STAT_RUNNING || p.stat == XL_STAT_STARTING;
        writeBytes(record, kSrcTotal, 1, 4);
        writeBytes(record, kSrcUsing, running ? 1 : 0, 4);
        writeBytes(record, kSpeed, static_cast<std::uint32_t>(p.speed), 4);
        record[kOriginUsable] = p.originUsable ? 1 : 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
