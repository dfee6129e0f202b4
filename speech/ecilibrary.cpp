/*
 * Loads the ECI speech engine's shared library at run time and forwards each wrapper call to the
 * function of the same role found in it. The library is looked for first beside the module that
 * holds this code, then by bare name through the dynamic loader's search. Each entry point is
 * bound by symbol name; a missing one leaves its wrapper doing nothing and answering false or -1.
 * Without eciNew and eciDelete the library is closed again and create() returns null, which is how
 * callers see that the engine is absent.
 */
#include "speech/ecilibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace wf {

namespace {

// Asks dladdr which loaded object contains this very function and returns that object's folder;
// empty when dladdr fails or gives no file name.
std::filesystem::path ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) && info.dli_fname) {
        return std::filesystem::path(info.dli_fname).parent_path();
    }
    return {};
}

void* openEngine() {
    constexpr const char* kName = "libibmeci.so";
    // Never unmapped: an adapter may be deleted from inside the engine's own event callback,
    // whose frames still have to return through the engine's code.
    constexpr int kMode = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
    const std::filesystem::path beside = ownFolder() / kName;
    std::error_code error;
    // An empty folder would turn beside into the bare relative name, which exists() would test
    // against the working folder, so that case is left to the plain dlopen below; the error_code
    // form of exists() keeps a file system error from throwing.
    if (!ownFolder().empty() && std::filesystem::exists(beside, error)) {
        if (void* library = dlopen(beside.c_str(), kMode)) return library;
    }
    // Reached also when the copy beside exists but fails to open.
    return dlopen(kName, kMode);
}

// dlsym gives null for a missing symbol, so the function pointer stays null and every wrapper
// below tests it before calling.
template <typename F>
void bind(void* library, F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(library, name));
}

}  // namespace

EciLibrary::EciLibrary() {
    m_library = openEngine();
    if (!m_library) return;
    bind(m_library, m_new, "eciNew");
    bind(m_library, m_delete, "eciDelete");
    bind(m_library, m_setParam, "eciSetParam");
    bind(m_library, m_copyVoice, "eciCopyVoice");
    bind(m_library, m_getVoiceName, "eciGetVoiceName");
    bind(m_library, m_getVoiceParam, "eciGetVoiceParam");
    bind(m_library, m_setVoiceParam, "eciSetVoiceParam");
    bind(m_library, m_addText, "eciAddText");
    bind(m_library, m_insertIndex, "eciInsertIndex");
    bind(m_library, m_synthesize, "eciSynthesize");
    bind(m_library, m_stop, "eciStop");
    bind(m_library, m_setOutputDevice, "eciSetOutputDevice");
    bind(m_library, m_pause, "eciPause");
    bind(m_library, m_registerCallback, "eciRegisterCallback");
    // An engine without its core entry points counts as absent.
    if (!m_new || !m_delete) {
        dlclose(m_library);
        m_library = nullptr;
    }
}

EciLibrary::~EciLibrary() {
    if (m_library) dlclose(m_library);
}

EciApi::Handle EciLibrary::create() {
    return m_library ? m_new() : nullptr;
}
void EciLibrary::destroy(Handle engine) {
    if (m_delete && engine) m_delete(engine);
}
void EciLibrary::setParam(Handle engine, int param, int value) {
    if (m_setParam) m_setParam(engine, param, value);
}
void EciLibrary::copyVoice(Handle engine, int from, int to) {
    if (m_copyVoice) m_copyVoice(engine, from, to);
}
bool EciLibrary::voiceName(Handle engine, int voice, char* buffer30) {
    return m_getVoiceName && m_getVoiceName(engine, voice, buffer30) != 0;
}
int EciLibrary::getVoiceParam(Handle engine, int voice, int param) {
    return m_getVoiceParam ? m_getVoiceParam(engine, voice, param) : -1;
}
int EciLibrary::setVoiceParam(Handle engine, int voice, int param, int value) {
    return m_setVoiceParam ? m_setVoiceParam(engine, voice, param, value) : -1;
}
void EciLibrary::addText(Handle engine, const char* text) {
    if (m_addText) m_addText(engine, text);
}
void EciLibrary::insertIndex(Handle engine, int index) {
    if (m_insertIndex) m_insertIndex(engine, index);
}
void EciLibrary::synthesize(Handle engine) {
    if (m_synthesize) m_synthesize(engine);
}
void EciLibrary::stop(Handle engine) {
    if (m_stop) m_stop(engine);
}
bool EciLibrary::setOutputDevice(Handle engine, int device) {
    return m_setOutputDevice && m_setOutputDevice(engine, device) != 0;
}
// The engine's entry point takes an int, so the flag is passed as 1 or 0.
void EciLibrary::pause(Handle engine, bool on) {
    if (m_pause) m_pause(engine, on ? 1 : 0);
}
void EciLibrary::registerCallback(Handle engine, Callback callback, void* data) {
    if (m_registerCallback) m_registerCallback(engine, callback, data);
}

}  // namespace wf
