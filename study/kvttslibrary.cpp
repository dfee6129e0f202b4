/*
 * Loads the speech library on the first call that needs it and keeps the first location whose
 * required exports all resolve. Each speech call then goes through those function pointers under
 * one mutex, with text encoded to GB18030 on the way in and decoded leniently on the way out. The
 * search runs only once per object: if it fails, every later call gets no exports and returns
 * false, nothing or an empty result. speakAndWait registers a completion callback that points at a
 * signal on its own stack, and clears it before returning.
 */
#include "study/kvttslibrary.h"

#include <dlfcn.h>

#include <condition_variable>

#include "home/programfolder.h"
#include "platform/codec.h"
#include "speech/include/kvtts.h"

namespace wf {

// Function pointers typed from the library header's own declarations, filled by name from the open
// handle.
struct KvttsLibrary::Exports {
    void* handle = nullptr;
    decltype(&kvttsInitA) initA = nullptr;
    decltype(&kvttsUninit) uninit = nullptr;
    decltype(&kvttsGetFirstVoiceA) firstVoiceA = nullptr;
    decltype(&kvttsGetNextVoiceA) nextVoiceA = nullptr;
    decltype(&kvttsSetVoiceA) setVoiceA = nullptr;
    decltype(&kvttsSetSpeed) setSpeed = nullptr;
    decltype(&kvttsSetPitch) setPitch = nullptr;
    decltype(&kvttsSetVolume) setVolume = nullptr;
    decltype(&kvttsSpeakA) speakA = nullptr;
    decltype(&kvttsStop) stop = nullptr;
    decltype(&kvttsSetNotify) setNotify = nullptr;
    decltype(&kvttsGetPhonemesA) phonemesA = nullptr;  // optional: older builds lack it

    template <typename F>
    bool bindOne(F& function, const char* name) {
        // dlsym gives null for a name the library does not export, which bindOne reports as false.
        function = reinterpret_cast<F>(dlsym(handle, name));
        return function != nullptr;
    }
    bool bindAll() {
        // The && chain stops at the first required export that is missing; the phonemes lookup is
        // ORed with true, so its absence leaves phonemesA null without failing the load.
        return bindOne(initA, "kvttsInitA") && bindOne(uninit, "kvttsUninit") &&
               bindOne(firstVoiceA, "kvttsGetFirstVoiceA") &&
               bindOne(nextVoiceA, "kvttsGetNextVoiceA") && bindOne(setVoiceA, "kvttsSetVoiceA") &&
               bindOne(setSpeed, "kvttsSetSpeed") && bindOne(setPitch, "kvttsSetPitch") &&
               bindOne(setVolume, "kvttsSetVolume") && bindOne(speakA, "kvttsSpeakA") &&
               bindOne(stop, "kvttsStop") && bindOne(setNotify, "kvttsSetNotify") &&
               (bindOne(phonemesA, "kvttsGetPhonemesA") || true);
    }
};

std::vector<std::filesystem::path> KvttsLibrary::defaultLocations() {
    std::vector<std::filesystem::path> locations{executableFolder() / "libkvtts.so"};
#ifdef WF_BUILD_KVTTS_PATH
    locations.emplace_back(WF_BUILD_KVTTS_PATH);
#endif
    // Having no parent path, this entry skips the file check in bind and goes straight to dlopen's
    // own search.
    locations.emplace_back("libkvtts.so");
    return locations;
}

KvttsLibrary::KvttsLibrary(std::vector<std::filesystem::path> locations)
    : m_locations(std::move(locations)) {}

// The library is never unloaded: its engine threads live until the process ends.
KvttsLibrary::~KvttsLibrary() = default;

KvttsLibrary::Exports* KvttsLibrary::bind() {
    // m_tried makes the search run once: after a failed search, later calls return null without
    // trying the locations again.
    if (m_tried) return m_exports.get();
    m_tried = true;
    for (const std::filesystem::path& location : m_locations) {
        std::error_code ec;
        // A bare name goes through the system's search; a path must name an existing file.
        if (location.has_parent_path() && !std::filesystem::is_regular_file(location, ec)) continue;
        void* handle = dlopen(location.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) continue;
        auto exports = std::make_unique<Exports>();
        exports->handle = handle;
        // A library lacking a required export is closed, and the next location is tried.
        if (!exports->bindAll()) {
            dlclose(handle);
            continue;
        }
        m_exports = std::move(exports);
        m_loadedFrom = location.string();
        break;
    }
    return m_exports.get();
}

bool KvttsLibrary::available() {
    std::lock_guard lock(m_mutex);
    return bind() != nullptr;
}

std::string KvttsLibrary::loadedFrom() {
    std::lock_guard lock(m_mutex);
    bind();
    return m_loadedFrom;
}

bool KvttsLibrary::init() {
    std::lock_guard lock(m_mutex);
    Exports* e = bind();
    return e && e->initA(0) != 0;
}

void KvttsLibrary::uninit() {
    std::lock_guard lock(m_mutex);
    if (Exports* e = bind()) e->uninit(0);
}

std::vector<std::string> KvttsLibrary::voices() {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    Exports* e = bind();
    if (!e) return names;
    // Enumeration ends at a null or empty name; nextVoiceA carries the position on from
    // firstVoiceA.
    for (const char* name = e->firstVoiceA(); name && *name; name = e->nextVoiceA()) {
        names.push_back(decodeGb18030Lenient(name));
    }
    return names;
}

std::string KvttsLibrary::phonemes(const std::string& word) {
    std::lock_guard lock(m_mutex);
    Exports* e = bind();
    if (!e || !e->phonemesA) return {};
    const std::string ansi = encodeGb18030(word);
    // A first call with no buffer and size 0 asks for the needed size; a size of 1 or less yields
    // an empty result.
    const std::int32_t bytes = e->phonemesA(ansi.c_str(), nullptr, 0);
    if (bytes <= 1) return {};
    std::string buffer(static_cast<std::size_t>(bytes), '\0');
    const std::int32_t copied = e->phonemesA(ansi.c_str(), buffer.data(), bytes);
    if (copied <= 0) return {};
    // The string is cut to the count the second call reports: a 6-byte buffer with 5 copied keeps
    // 5 bytes.
    buffer.resize(static_cast<std::size_t>(copied));
    return decodeGb18030Lenient(buffer);
}

bool KvttsLibrary::setVoice(const std::string& name) {
    std::lock_guard lock(m_mutex);
    Exports* e = bind();
    return e && e->setVoiceA(encodeGb18030(name).c_str()) != 0;
}

bool KvttsLibrary::setSpeed(int value) {
    std::lock_guard lock(m_mutex);
    Exports* e = bind();
    // The int is converted to unsigned, so a negative value such as -1 arrives as 4294967295;
    // setPitch and setVolume do the same.
    return e && e->setSpeed(static_cast<std::uint32_t>(value)) != 0;
}

bool KvttsLibrary::setPitch(int value) {
    std::lock_guard lock(m_mutex);
    Exports* e = bind();
    return e && e->setPitch(static_cast<std::uint32_t>(value)) != 0;
}

bool KvttsLibrary::setVolume(int value) {
    std::lock_guard lock(m_mutex);
    Exports* e = bind();
    return e && e->setVolume(static_cast<std::uint32_t>(value)) != 0;
}

bool KvttsLibrary::speak(const std::string& text) {
    std::lock_guard lock(m_mutex);
    Exports* e = bind();
    return e && e->speakA(encodeGb18030(text).c_str()) != 0;
}

bool KvttsLibrary::stop() {
    std::lock_guard lock(m_mutex);
    Exports* e = bind();
    return e && e->stop() != 0;
}

namespace {

// Shared by speakAndWait and the completion callback; spoken is read and written only under mutex.
struct SpokenSignal {
    std::mutex mutex;
    std::condition_variable arrived;
    bool spoken = false;
};

// The second argument is the signal's address that speakAndWait registered with setNotify.
void onSpoken(intptr_t, intptr_t signal, intptr_t) {
    auto* s = reinterpret_cast<SpokenSignal*>(signal);
    std::lock_guard lock(s->mutex);
    s->spoken = true;
    s->arrived.notify_all();
}

}  // namespace

bool KvttsLibrary::speakAndWait(const std::string& text, std::chrono::milliseconds timeout) {
    SpokenSignal signal;
    {
        std::lock_guard lock(m_mutex);
        Exports* e = bind();
        if (!e) return false;
        // The callback is registered before speaking, so an utterance that ends at once still sets
        // the signal.
        e->setNotify(&onSpoken, reinterpret_cast<intptr_t>(&signal), 0);
        if (!e->speakA(encodeGb18030(text).c_str())) {
            e->setNotify(nullptr, 0, 0);
            return false;
        }
    }
    // m_mutex is released while waiting, so stop() and the other calls can run during the speech.
    bool spoken = false;
    {
        std::unique_lock lock(signal.mutex);
        // The predicate also catches a callback that fired before the wait began, and it ignores
        // spurious wake-ups.
        spoken = signal.arrived.wait_for(lock, timeout, [&] { return signal.spoken; });
    }
    std::lock_guard lock(m_mutex);
    // Once this returns the callback can no longer reach the signal on this stack.
    m_exports->setNotify(nullptr, 0, 0);
    return spoken;
}

}  // namespace wf
