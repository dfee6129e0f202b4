/*
 * Builds one voice list by loading each engine kind in turn, then keeps a main engine and an
 * optional English engine loaded and speaks through them. Speak2 cuts a mixed text into English
 * and non-English runs, speaks the first run at once when nothing is queued, and queues the rest
 * followed by an end marker. Each end report from an engine arrives in Notify, which pops the
 * queue and either speaks the next run or, on an end marker, calls the registered completion
 * callback. Engine slots are swapped under a shared mutex that Notify reads through, and the queue
 * has its own mutex. The callback registration lives in a shared Completion, so a callback can
 * destroy the core while it is reporting.
 */
#include "speech/kvsynthtextcore.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace wf {

namespace {

// The completions whose callback this thread is running, innermost last: a callback that
// changes the registration must not wait for itself.
thread_local std::vector<const void*> t_reporting;

// True when this thread is already inside reportEnd for this completion, possibly several
// callbacks deep.
bool reportingOnThisThread(const void* completion) {
    return std::find(t_reporting.begin(), t_reporting.end(), completion) != t_reporting.end();
}

// Stops at the first null or at size, whichever comes first, so a slot filled to the end without a
// terminator still gives a bounded view. Example: a slot holding u"Ab" then zeros, with size 32,
// gives a view of length 2.
std::u16string_view slotText(const char16_t* slot, std::size_t size) {
    std::size_t n = 0;
    while (n < size && slot[n]) ++n;
    return {slot, n};
}

// Only ASCII letters count, so digits, punctuation and every other script go to the main voice.
bool isEnglishLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

void debugOutput(const std::string& text) {
    // The library prints nothing unless asked; this is the only diagnostic it has.
    if (std::getenv("KVTTS_DEBUG")) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

// Each run takes its leading spaces, lets its first non-space character decide whether it is
// English, and then extends over spaces and characters of that same kind. Spaces therefore never
// start a run of their own, and joining the runs gives back the whole text. Example: u"ab 中 cd"
// gives u"ab " (English), u"中 " (not English) and u"cd" (English). An empty text gives no runs.
std::vector<TextRun> cutIntoRuns(std::u16string_view text) {
    std::vector<TextRun> runs;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t first = pos;
        while (first < text.size() && text[first] == u' ') ++first;
        // Reaching the end here means the rest is spaces only, which can happen only for a text of
        // spaces alone; it becomes one English run.
        const bool english = first == text.size() || isEnglishLetter(text[first]);
        std::size_t end = first;
        while (end < text.size() && (text[end] == u' ' || isEnglishLetter(text[end]) == english)) {
            ++end;
        }
        runs.push_back({std::u16string(text.substr(pos, end - pos)), english});
        pos = end;
    }
    return runs;
}

// Engines report through this target, passing the core pointer they were given in SetNotify; a
// core of any other class is ignored.
void CKVNotify::Notify(std::intptr_t, IKVSynthText* core) {
    if (auto* synth = dynamic_cast<CKVSynthTextCore*>(core)) synth->Notify();
}

// No lock is held while the callback runs, so that it can call every export; SetNotify waits
// for the calls in progress instead.
struct CKVSynthTextCore::Completion {
    std::mutex mutex;
    std::condition_variable idle;
    KvNotifyCallback callback = nullptr;
    std::intptr_t param1 = 0;
    std::intptr_t param2 = 0;
    // The number of callback calls in progress across all threads; SetNotify waits for it to reach
    // zero.
    int running = 0;
};

CKVSynthTextCore::CKVSynthTextCore(SpeechCoreEnvironment environment)
    : m_environment(std::move(environment)), m_completion(std::make_shared<Completion>()) {}

CKVSynthTextCore::~CKVSynthTextCore() {
    Uninit();
}

// Returns null when the environment has no factory, when the factory returns null for the kind, or
// when it throws; callers treat all three cases as the kind being absent.
CKVSynthTextCore::Engine CKVSynthTextCore::createEngine(int kind) const {
    if (!m_environment.createVoice) return nullptr;
    try {
        return m_environment.createVoice(kind);
    } catch (...) {
        return nullptr;
    }
}

void CKVSynthTextCore::replaceEngine(Engine& slot, Engine replacement) {
    {
        std::unique_lock lock(m_engineLock);
        // After the swap, replacement holds the old engine, which the line below unloads.
        std::swap(slot, replacement);
    }
    // Unloading waits for the engine's thread, which may be inside Notify: not under the lock.
    if (replacement) replacement->Uninit();
}

// Restarts from nothing. The voice list is rebuilt by loading each kind, enumerating its voices
// and unloading it again, and then only the kind of the first listed voice is loaded again as the
// main engine. Returns 1 with no engine when no voice was found, and 0 when the main engine fails
// to load.
int CKVSynthTextCore::Init(void* window) {
    Uninit();
    m_window = window;
    SetNotify(nullptr, 0, 0);
    // Before the engines start, so that their device choices count in the same list.
    if (m_environment.audioOutputNames) m_outputNames = m_environment.audioOutputNames();
    for (int kind : {kKindIbmChinese, kKindViavoice, kKindSpeechService}) {
        Engine engine = createEngine(kind);
        if (!engine) continue;
        if (engine->Init(window) == kVoiceOk) {
            int count = 0;
            // This first call asks only for the count; the second one fills count slots of
            // kVoiceNameSlot characters each.
            engine->EnumVoices(nullptr, 0, &count);
            if (count > 0) {
                std::vector<char16_t> names(static_cast<std::size_t>(count) * kVoiceNameSlot);
                int delivered = count;
                if (engine->EnumVoices(names.data(), count, &delivered) == kVoiceOk) {
                    // An engine whose list grew between the two calls gets no more slots.
                    delivered = std::clamp(delivered, 0, count);
                    for (int i = 0; i < delivered; ++i) {
                        VoiceEntry entry;
                        const char16_t* slot = &names[static_cast<std::size_t>(i) * kVoiceNameSlot];
                        // One character short of the slot, so entry.name, which starts
                        // zero-filled, keeps a terminator after the copy.
                        auto name = slotText(slot, kVoiceNameSlot - 1);
                        std::copy(name.begin(), name.end(), entry.name);
                        entry.kind = kind;
                        m_voiceList.push_back(entry);
                    }
                }
            }
        }
        // Every probed engine is unloaded here, including one whose Init failed.
        engine->Uninit();
    }
    if (m_voiceList.empty()) return 1;
    // Voices of the first kind in the loop above come first, so the main voice defaults to the
    // first voice found.
    Engine main = createEngine(m_voiceList.front().kind);
    if (!main) return 0;
    if (main->Init(window) != kVoiceOk) {
        main->Uninit();
        return 0;
    }
    // The engine reports its ends to m_notifyTarget along with this core, and CKVNotify routes
    // them to Notify.
    main->SetNotify(&m_notifyTarget, 0, this);
    m_currentVoice = 0;
    main->SelectVoice(m_voiceList.front().name);
    replaceEngine(m_mainEngine, std::move(main));
    return 1;
}

// The order matters. The callback is cleared first, so no end report escapes during teardown, and
// the queue is cleared and the engines stopped before they are unloaded.
void CKVSynthTextCore::Uninit() {
    SetNotify(nullptr, 0, 0);
    Stop();
    replaceEngine(m_mainEngine, nullptr);
    replaceEngine(m_englishEngine, nullptr);
    m_voiceList.clear();
    m_enumPosition = m_currentVoice = m_englishVoice = kNoVoice;
}

// The core must have been created with new, and callers must not touch it after this call.
void CKVSynthTextCore::Destroy() {
    delete this;
}

int CKVSynthTextCore::GetDeviceCount() {
    return static_cast<int>(m_outputNames.size());
}

// With dst null, returns 1 and puts the full length in *outLength. With dst, copies at most
// count-1 characters plus a terminator and then reports the copied length. Example: a 10-character
// name with count 4 copies 3 characters, ends dst with 0 and sets *outLength to 3. Returns 0 for
// an out-of-range device, for count 0 or below, or when both pointers are null.
int CKVSynthTextCore::GetDeviceName(int device, char16_t* dst, int count, int* outLength) {
    if (!dst && !outLength) return 0;
    if (device < 0 || device >= static_cast<int>(m_outputNames.size())) return 0;
    const std::u16string& name = m_outputNames[static_cast<std::size_t>(device)];
    if (outLength) *outLength = static_cast<int>(name.size());
    if (!dst) return 1;
    if (count <= 0) return 0;
    const std::size_t copied = std::min(name.size(), static_cast<std::size_t>(count - 1));
    std::copy_n(name.begin(), copied, dst);
    dst[copied] = 0;
    if (outLength) *outLength = static_cast<int>(copied);
    return 1;
}

// Tries both engines even when the first one fails. Returns 0 for success, unlike most members
// here, and also returns 0 when no engine is loaded.
int CKVSynthTextCore::SetDevice(int device) {
    bool failed = false;
    if (m_mainEngine && m_mainEngine->SetDevice(device) != kVoiceOk) failed = true;
    if (m_englishEngine && m_englishEngine->SetDevice(device) != kVoiceOk) failed = true;
    return failed ? 1 : 0;
}

// reportEnd copies the callback under this same mutex before it counts itself as running, so any
// call that starts after this store uses the new values.
void CKVSynthTextCore::SetNotify(KvNotifyCallback callback, std::intptr_t param1,
                                 std::intptr_t param2) {
    Completion& completion = *m_completion;
    std::unique_lock lock(completion.mutex);
    completion.callback = callback;
    completion.param1 = param1;
    completion.param2 = param2;
    // No call of the old callback may run once this returns. From inside a callback, waiting
    // could wait for itself or for a callback that waits for this one.
    if (!reportingOnThisThread(&completion)) {
        completion.idle.wait(lock, [&] { return completion.running == 0; });
    }
}

// Sets the enumeration position that GetNextVoice shares; an empty list leaves it at kNoVoice, so
// GetNextVoice then returns null.
const char16_t* CKVSynthTextCore::GetFirstVoice() {
    if (m_voiceList.empty()) {
        m_enumPosition = kNoVoice;
        return nullptr;
    }
    m_enumPosition = 0;
    return m_voiceList.front().name;
}

// Once past the last voice, every further call returns null until GetFirstVoice is called again.
const char16_t* CKVSynthTextCore::GetNextVoice() {
    if (m_enumPosition == kNoVoice || m_enumPosition >= m_voiceList.size()) return nullptr;
    ++m_enumPosition;
    if (m_enumPosition >= m_voiceList.size()) return nullptr;
    return m_voiceList[m_enumPosition].name;
}

// An exact, case-sensitive match of the whole name that returns the first matching index or
// kNoVoice; name must not be null.
std::size_t CKVSynthTextCore::findVoice(const char16_t* name) const {
    const std::u16string_view wanted(name);
    for (std::size_t i = 0; i < m_voiceList.size(); ++i) {
        if (slotText(m_voiceList[i].name, kVoiceNameSlot) == wanted) return i;
    }
    return kNoVoice;
}

// Always unloads the current main engine first, even when the new voice is of the same kind, and
// then loads a fresh engine of the chosen voice's kind. Returns 0 before searching when no main
// engine is loaded, and returns 0 with no main engine left when the kind cannot be created.
int CKVSynthTextCore::SetVoice(const char16_t* name) {
    if (!name) return 0;
    Stop();
    if (!m_mainEngine) return 0;
    const std::size_t entry = findVoice(name);
    if (entry == kNoVoice) return 0;
    replaceEngine(m_mainEngine, nullptr);
    Engine engine = createEngine(m_voiceList[entry].kind);
    if (!engine) return 0;
    const bool loaded = engine->Init(m_window) == kVoiceOk;
    // The engine is moved into m_mainEngine below, which then owns it, so this pointer stays
    // valid.
    IKVSpeechVoice* raw = engine.get();
    // A failed engine stays loaded as the main engine; its operations then fail.
    replaceEngine(m_mainEngine, std::move(engine));
    if (!loaded) return 0;
    if (raw->SelectVoice(name) != kVoiceOk) return 0;
    raw->SetNotify(&m_notifyTarget, 0, this);
    // m_currentVoice changes only after every step has succeeded.
    m_currentVoice = entry;
    return 1;
}

// Returns null before Init, after Uninit, and when SetVoice left no main engine.
const char16_t* CKVSynthTextCore::GetVoice() {
    if (!m_mainEngine || m_currentVoice >= m_voiceList.size()) return nullptr;
    return m_voiceList[m_currentVoice].name;
}

// Maps kVoiceOk to 1, and anything else, including a missing engine, to 0.
int CKVSynthTextCore::setOn(IKVSpeechVoice* engine, int (IKVSpeechVoice::*set)(int), int value) {
    if (!engine) return 0;
    return (engine->*set)(value) == kVoiceOk ? 1 : 0;
}

// Returns -1 both for a missing engine and for a read the engine refuses.
int CKVSynthTextCore::getFrom(IKVSpeechVoice* engine, int (IKVSpeechVoice::*get)(int*)) {
    if (!engine) return -1;
    int value = 0;
    return (engine->*get)(&value) == kVoiceOk ? value : -1;
}

int CKVSynthTextCore::SetVolume(int value) {
    return setOn(m_mainEngine.get(), &IKVSpeechVoice::SetVolume, value);
}
int CKVSynthTextCore::GetVolume() {
    return getFrom(m_mainEngine.get(), &IKVSpeechVoice::GetVolume);
}
int CKVSynthTextCore::SetSpeed(int value) {
    return setOn(m_mainEngine.get(), &IKVSpeechVoice::SetSpeed, value);
}
int CKVSynthTextCore::GetSpeed() {
    return getFrom(m_mainEngine.get(), &IKVSpeechVoice::GetSpeed);
}
int CKVSynthTextCore::SetPitch(int value) {
    return setOn(m_mainEngine.get(), &IKVSpeechVoice::SetPitch, value);
}
int CKVSynthTextCore::GetPitch() {
    return getFrom(m_mainEngine.get(), &IKVSpeechVoice::GetPitch);
}

// Choosing the current main voice turns the English engine off and returns 1, so the main engine
// then reads everything. An unknown name returns 0 and keeps the old English engine. Any known
// name unloads the old English engine first, so a later failure leaves no English engine at all.
int CKVSynthTextCore::SetEnglishVoice(const char16_t* name) {
    if (!name) return 0;
    Stop();
    if (const char16_t* current = GetVoice(); current && std::u16string_view(current) == name) {
        replaceEngine(m_englishEngine, nullptr);
        m_englishVoice = kNoVoice;
        return 1;
    }
    const std::size_t entry = findVoice(name);
    if (entry == kNoVoice) return 0;
    replaceEngine(m_englishEngine, nullptr);
    if (m_voiceList[entry].kind == kKindIbmChinese) {
        m_englishVoice = kNoVoice;
        return 0;  // the Chinese engine cannot read English
    }
    Engine engine = createEngine(m_voiceList[entry].kind);
    if (!engine) return 0;
    if (engine->Init(m_window) != kVoiceOk || engine->SelectVoice(name) != kVoiceOk) {
        engine->Uninit();
        return 0;
    }
    engine->SetNotify(&m_notifyTarget, 0, this);
    m_englishVoice = entry;
    // The engine is stored last, after it is loaded, given its voice and registered, so Notify
    // never sees an English engine that is only half ready.
    replaceEngine(m_englishEngine, std::move(engine));
    return 1;
}

const char16_t* CKVSynthTextCore::GetEnglishVoice() {
    if (!m_englishEngine || m_englishVoice >= m_voiceList.size()) return nullptr;
    return m_voiceList[m_englishVoice].name;
}

int CKVSynthTextCore::SetEnglishVolume(int value) {
    return setOn(m_englishEngine.get(), &IKVSpeechVoice::SetVolume, value);
}
int CKVSynthTextCore::SetEnglishSpeed(int value) {
    return setOn(m_englishEngine.get(), &IKVSpeechVoice::SetSpeed, value);
}
int CKVSynthTextCore::SetEnglishPitch(int value) {
    return setOn(m_englishEngine.get(), &IKVSpeechVoice::SetPitch, value);
}
int CKVSynthTextCore::GetEnglishVolume() {
    return getFrom(m_englishEngine.get(), &IKVSpeechVoice::GetVolume);
}
int CKVSynthTextCore::GetEnglishSpeed() {
    return getFrom(m_englishEngine.get(), &IKVSpeechVoice::GetSpeed);
}
int CKVSynthTextCore::GetEnglishPitch() {
    return getFrom(m_englishEngine.get(), &IKVSpeechVoice::GetPitch);
}

void CKVSynthTextCore::append(QueueEntry entry) {
    std::lock_guard lock(m_queueLock);
    m_queue.push_back(std::move(entry));
}

// Stop clears the queue, so Speak2 finds it empty and starts the new text at once.
int CKVSynthTextCore::Speak(const char16_t* text) {
    Stop();
    return Speak2(text);
}

// Every text that is started leaves exactly one end marker in the queue; popping that marker in
// Notify calls the completion callback.
int CKVSynthTextCore::Speak2(const char16_t* text) {
    if (!text || !*text || !m_mainEngine) return 0;
    if (!m_englishEngine) {
        // With only one engine, the whole text is a single utterance: only its end marker is
        // queued, and the engine's end report pops it.
        append({kEndMarker, {}});
        if (m_mainEngine->Speak(text) == kVoiceOk) return 1;
        // Refused: its end marker would otherwise stand for the next text's end.
        std::lock_guard lock(m_queueLock);
        if (!m_queue.empty() && m_queue.back().kind == kEndMarker) m_queue.pop_back();
        return 0;
    }
    std::vector<TextRun> runs = cutIntoRuns(text);
    std::optional<TextRun> speakAtOnce;
    {
        // Queued before the first run is spoken, so that a fast engine's end report finds them.
        std::lock_guard lock(m_queueLock);
        std::size_t i = 0;
        // An empty queue means nothing is waiting, so the first run starts now; otherwise it waits
        // behind the queued entries. Example: u"ab 中" on an empty queue speaks u"ab " with the
        // English engine now and leaves [main u"中", end].
        if (m_queue.empty()) {
            speakAtOnce = std::move(runs.front());
            i = 1;
        }
        for (; i < runs.size(); ++i) {
            m_queue.push_back(
                {runs[i].english ? kEnglishText : kMainText, std::move(runs[i].text)});
        }
        m_queue.push_back({kEndMarker, {}});
    }
    if (speakAtOnce) {
        // Both engines exist on this path, so engine is never null.
        IKVSpeechVoice* engine = speakAtOnce->english ? m_englishEngine.get() : m_mainEngine.get();
        engine->SpeakNow(speakAtOnce->text.c_str());
    }
    return 1;
}

// A which of 0 selects the main engine; 1 selects the English engine, or the main one when there
// is none. Any other value returns 0 after Stop has already silenced what was playing.
int CKVSynthTextCore::SpeakWith(const char16_t* text, int which) {
    Stop();
    if (!text || !*text || !m_mainEngine) return 0;
    IKVSpeechVoice* engine = nullptr;
    if (which == 0) {
        engine = m_mainEngine.get();
    } else if (which == 1) {
        engine = m_englishEngine ? m_englishEngine.get() : m_mainEngine.get();
    } else {
        return 0;
    }
    append({kEndMarker, {}});  // before speaking, so that a fast end report finds it
    engine->SpeakNow(text);
    return 1;
}

// The queue is cleared before the engines stop, so an end report caused by stopping finds nothing
// to start or to report.
int CKVSynthTextCore::Stop() {
    {
        std::lock_guard lock(m_queueLock);
        m_queue.clear();
    }
    if (m_mainEngine) m_mainEngine->Stop();
    if (m_englishEngine) m_englishEngine->Stop();
    return 1;
}

int CKVSynthTextCore::Pause() {
    if (m_mainEngine) m_mainEngine->Pause();
    if (m_englishEngine) m_englishEngine->Pause();
    return 1;
}

// A failure of the English engine only reaches the debug output; the result is 1 regardless.
int CKVSynthTextCore::Resume() {
    if (m_mainEngine) m_mainEngine->Resume();
    if (m_englishEngine) {
        if (int result = m_englishEngine->Resume(); result != kVoiceOk) {
            char text[128];
            std::snprintf(text, sizeof text, "英文语音恢复错误：0x%x,0x%x",
                          static_cast<unsigned>(result), static_cast<unsigned>(errno));
            debugOutput(text);
        }
    }
    return 1;
}

// Pops one entry for each engine report. Example: the queue [r1, end, s0, s1, end] arrives at the
// report that r0 has ended. That report pops r1 and speaks it. The next report pops the end
// marker, reports the end, and also pops and speaks s0, because s0 follows the marker.
void CKVSynthTextCore::Notify() {
    std::optional<QueueEntry> next;
    bool textEnded = false;
    {
        std::lock_guard lock(m_queueLock);
        if (m_queue.empty()) return;
        QueueEntry entry = std::move(m_queue.front());
        m_queue.pop_front();
        if (entry.kind != kEndMarker) {
            next = std::move(entry);
        } else {
            textEnded = true;
            // A text queued behind the one just finished has no report of its own to start it.
            if (!m_queue.empty() && m_queue.front().kind != kEndMarker) {
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
        }
    }
    if (next) {
        // The shared lock keeps the engine from being swapped out and unloaded while it is used
        // here; replaceEngine takes the same lock exclusively. A run whose engine is absent goes
        // to the other engine.
        std::shared_lock lock(m_engineLock);
        IKVSpeechVoice* engine = nullptr;
        if (next->kind == kMainText) {
            engine = m_mainEngine ? m_mainEngine.get() : m_englishEngine.get();
        } else {
            engine = m_englishEngine ? m_englishEngine.get() : m_mainEngine.get();
        }
        if (engine) engine->SpeakNow(next->text.c_str());
    }
    // Last: the callback may change the voice, start again or destroy this core.
    if (textEnded) reportEnd(m_completion);
}

// running is raised under the mutex and lowered by the guard even if the callback throws, and this
// thread is marked as reporting meanwhile. SetNotify on another thread therefore waits for the
// call, while SetNotify inside the callback does not. The shared_ptr parameter is held by value,
// so the Completion outlives a core that the callback destroys.
void CKVSynthTextCore::reportEnd(std::shared_ptr<Completion> completion) {
    KvNotifyCallback callback = nullptr;
    std::intptr_t param1 = 0;
    std::intptr_t param2 = 0;
    {
        std::lock_guard lock(completion->mutex);
        if (!completion->callback) return;
        callback = completion->callback;
        param1 = completion->param1;
        param2 = completion->param2;
        ++completion->running;
    }
    struct Running {
        Completion& completion;
        explicit Running(Completion& c) : completion(c) { t_reporting.push_back(&c); }
        ~Running() {
            t_reporting.pop_back();
            {
                std::lock_guard lock(completion.mutex);
                --completion.running;
            }
            // Notified after the mutex is released; waiting SetNotify calls then check running
            // again.
            completion.idle.notify_all();
        }
    } running(*completion);
    callback(0, param1, param2);
}

std::vector<CKVSynthTextCore::QueueEntry> CKVSynthTextCore::queueSnapshot() const {
    std::lock_guard lock(m_queueLock);
    return {m_queue.begin(), m_queue.end()};
}

}  // namespace wf
