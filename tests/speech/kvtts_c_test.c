/* Binds the 31 exports of libkvtts.so by name, as a C program that knows only kvtts.h.
 *   kvtts_c_test interface LIB   the exported interface, with the fake ECI engine on the path
 *   kvtts_c_test speech LIB      real speech through flite and espeak-ng into the configured sink
 *   kvtts_c_test reentry LIB     completion callbacks that call the exports back */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "speech/include/kvtts.h"

/* clang-format off */
#define EXPORTS(X)                                                                            \
    X(InitW) X(InitA) X(Uninit) X(Save) X(GetCount) X(GetFirstVoiceW) X(GetNextVoiceW)        \
    X(GetVoiceW) X(GetFirstVoiceA) X(GetNextVoiceA) X(GetVoiceA) X(SetVoiceW) X(SetVoiceA)    \
    X(SetVolume) X(SetSpeed) X(SetPitch) X(GetVolume) X(GetSpeed) X(GetPitch) X(SpeakW)       \
    X(Speak2W) X(SpeakA) X(Speak2A) X(Stop) X(Pause) X(Resume) X(SetNotify) X(GetDeviceCount) \
    X(SetDevice) X(GetDeviceNameW) X(GetDeviceNameA)
/* clang-format on */

static struct {
/* Each member has the type of a pointer to the header's kvtts-prefixed function, so the symbols
   found by dlsym are called with the declared signatures and never through the library's own
   symbols. */
#define FIELD(name) __typeof__(&kvtts##name) name;
    /* One member per name in the EXPORTS list, filled in by bindExports. */
    EXPORTS(FIELD)
#undef FIELD
} kv;

/* CHECK counts and reports a failure without stopping, so one run lists every failed check; main
   exits with 1 when this is nonzero. */
static int g_failures;
#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++g_failures;                                                           \
        }                                                                           \
    } while (0)

/* Atomic because callbacks arrive on the thread that delivers the report while the main thread
   waits and reads. */
static atomic_int g_notified;
static atomic_intptr_t g_lastParams[3];

/* The three values are stored before the count rises, so a reader that sees the new count also
   sees that call's values. */
static void onSpoken(intptr_t zero, intptr_t param1, intptr_t param2) {
    atomic_store(&g_lastParams[0], zero);
    atomic_store(&g_lastParams[1], param1);
    atomic_store(&g_lastParams[2], param2);
    atomic_fetch_add(&g_notified, 1);
}

static void sleepMs(long ms) {
    /* Splits milliseconds into seconds and nanoseconds: 1500 ms gives {1, 500000000}. */
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

/* Waits up to timeoutMs for the callback count to reach wanted. */
static int waitNotified(int wanted, long timeoutMs) {
    /* Polls every 10 ms and returns 1 as soon as the count is reached; only sleep time is counted,
       so the real wait can be longer than timeoutMs. */
    for (long waited = 0; waited < timeoutMs; waited += 10) {
        if (atomic_load(&g_notified) >= wanted) return 1;
        sleepMs(10);
    }
    /* One last look after the time runs out. */
    return atomic_load(&g_notified) >= wanted;
}

/* Compares code unit by code unit; the unsigned char cast keeps bytes above 127 from turning
   negative, and both strings must end together; a null wide string never matches. */
static int sameText(const char16_t* wide, const char* ascii) {
    if (!wide) return 0;
    for (; *ascii; ++wide, ++ascii) {
        if (*wide != (char16_t)(unsigned char)*ascii) return 0;
    }
    return *wide == 0;
}

/* A private copy of the library, so that its kvttscfg.ini lies in a folder of our own. */
static void* openPrivateCopy(const char* library, char* folder, size_t folderSize) {
    /* mkdtemp replaces the XXXXXX with a unique name and creates the folder. */
    snprintf(folder, folderSize, "/tmp/kvtts-test-XXXXXX");
    if (!mkdtemp(folder)) return NULL;
    char target[512];
    snprintf(target, sizeof target, "%s/libkvtts.so", folder);
    FILE* in = fopen(library, "rb");
    FILE* out = fopen(target, "wb");
    if (!in || !out) return NULL;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, out);
    fclose(in);
    fclose(out);
    /* RTLD_NOW resolves every symbol at load time, so a missing dependency fails here; RTLD_LOCAL
       keeps the copy's symbols out of the global namespace. */
    return dlopen(target, RTLD_NOW | RTLD_LOCAL);
}

/* Looks up each "kvtts"-prefixed name and reports every missing one instead of stopping at the
   first; returns 1 only when all were found. */
static int bindExports(void* library) {
    int missing = 0;
#define BIND(name)                                                \
    kv.name = (__typeof__(kv.name))dlsym(library, "kvtts" #name); \
    if (!kv.name) {                                               \
        fprintf(stderr, "missing export kvtts%s\n", #name);       \
        ++missing;                                                \
    }
    EXPORTS(BIND)
#undef BIND
    return missing == 0;
}

static char* readFile(const char* path) {
    /* Static buffer: each call overwrites what an earlier call returned, so a caller keeps only
       the latest result. */
    static char text[4096];
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    /* At most 4095 bytes, leaving room for the terminator written next. */
    size_t n = fread(text, 1, sizeof text - 1, file);
    text[n] = 0;
    fclose(file);
    return text;
}

static void testBeforeInitialisation(const char* settingsFile) {
    char16_t wide[16] = {'x', 0};
    char narrow[16] = "x";
    /* Each export is called once while the library is still uninitialised and its result kept as
       an integer, so null pointers and zero answers are checked alike. */
    struct {
        const char* call;
        intptr_t result;
    } cases[] = {
        {"GetCount", kv.GetCount()},
        {"GetFirstVoiceW", (intptr_t)kv.GetFirstVoiceW()},
        {"GetNextVoiceW", (intptr_t)kv.GetNextVoiceW()},
        {"GetVoiceW", (intptr_t)kv.GetVoiceW()},
        {"GetFirstVoiceA", (intptr_t)kv.GetFirstVoiceA()},
        {"GetNextVoiceA", (intptr_t)kv.GetNextVoiceA()},
        {"GetVoiceA", (intptr_t)kv.GetVoiceA()},
        {"SetVoiceW", kv.SetVoiceW(u"Fake Voice 2")},
        {"SetVoiceA", kv.SetVoiceA("Fake Voice 2")},
        {"SetVolume", kv.SetVolume(30)},
        {"SetSpeed", kv.SetSpeed(30)},
        {"SetPitch", kv.SetPitch(30)},
        {"GetVolume", kv.GetVolume()},
        {"GetSpeed", kv.GetSpeed()},
        {"GetPitch", kv.GetPitch()},
        {"SpeakW", kv.SpeakW(u"hello")},
        {"Speak2W", kv.Speak2W(u"hello")},
        {"SpeakA", kv.SpeakA("hello")},
        {"Speak2A", kv.Speak2A("hello")},
        {"Stop", kv.Stop()},
        {"Pause", kv.Pause()},
        {"Resume", kv.Resume()},
        {"GetDeviceCount", kv.GetDeviceCount()},
        {"SetDevice", kv.SetDevice(0)},
        {"GetDeviceNameW", kv.GetDeviceNameW(0, wide, 16)},
        {"GetDeviceNameA", kv.GetDeviceNameA(0, narrow, 16)},
        {"Save", kv.Save()},
    };
    /* A callback registered before initialisation; testVoicesAndParameters expects it to be gone
       after InitA. */
    kv.SetNotify(onSpoken, 1, 2);
    /* Uninit with 1 saves settings in testSettingsFile; here, with nothing initialised, the check
       below expects no settings file. */
    kv.Uninit(1);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        /* Every call must answer 0 (or null) before initialisation. */
        if (cases[i].result != 0) {
            fprintf(stderr, "kvtts%s before initialisation gave %ld\n", cases[i].call,
                    (long)cases[i].result);
            ++g_failures;
        }
    }
    CHECK(wide[0] == 'x' && narrow[0] == 'x'); /* buffers untouched */
    CHECK(access(settingsFile, F_OK) != 0);    /* nothing saved */
}

/* Probes into the fake engine: fakeLastSet gives the last value set for a parameter number (the
   tests read 7 after SetVolume, 2 after SetPitch and 6 after SetSpeed), and fakeGetCalls rises
   whenever a read reaches the engine. */
static int (*fakeLastSet)(int);
static int (*fakeGetCalls)(void);

static void testVoicesAndParameters(void) {
    CHECK(kv.InitA(0) == 1);
    /* The callback registered before initialisation is gone and the caches are empty. */
    int calls = fakeGetCalls();
    CHECK(kv.GetVolume() == 80);
    CHECK(fakeGetCalls() == calls + 1);

    int listed = 0, hiddenSeen = 0, fakes = 0;
    for (const char16_t* name = kv.GetFirstVoiceW(); name; name = kv.GetNextVoiceW()) {
        ++listed;
        if (sameText(name, "Microsoft Sam")) hiddenSeen = 1;
        /* Names beginning with 'F' are the fake engine's voices; seven are expected, and
           "Microsoft Sam" must be neither listed nor selectable. */
        if (name[0] == 'F') ++fakes;
    }
    CHECK(listed == kv.GetCount());
    CHECK(fakes == 7 && !hiddenSeen);
    CHECK(kv.SetVoiceW(u"Microsoft Sam") == 0);
    CHECK(kv.SetVoiceA("Microsoft Sam") == 0);
    /* With nothing else chosen, the first fake voice is selected. */
    CHECK(kv.GetVoiceA() && strcmp(kv.GetVoiceA(), "Fake Voice 1") == 0);

    /* kvttsGetCount shares the enumeration position and ends an enumeration. */
    CHECK(sameText(kv.GetFirstVoiceW(), "Fake Voice 1"));
    /* GetCount moves the shared position, so the next GetNextVoiceW returns null. */
    kv.GetCount();
    CHECK(kv.GetNextVoiceW() == NULL);
    CHECK(kv.GetFirstVoiceA() && strcmp(kv.GetFirstVoiceA(), "Fake Voice 1") == 0);
    const char* second = kv.GetNextVoiceA();
    CHECK(second && strcmp(second, "Fake Voice 2") == 0);
    kv.GetCount();
    CHECK(kv.GetNextVoiceA() == NULL);

    /* Values above 100, and -1 read as unsigned, become 100. */
    struct {
        uint32_t value;
        int applied;
    } clamps[] = {{250, 100}, {30, 30}, {(uint32_t)-1, 100}, {100, 100}};
    for (size_t i = 0; i < sizeof clamps / sizeof clamps[0]; ++i) {
        CHECK(kv.SetVolume(clamps[i].value) == 1);
        CHECK(fakeLastSet(7) == clamps[i].applied);
        CHECK(kv.GetVolume() == clamps[i].applied);
        kv.SetPitch(clamps[i].value);
        CHECK(fakeLastSet(2) == clamps[i].applied);
    }
    CHECK(kv.SetSpeed(250) == 1 && fakeLastSet(6) == 250);

    /* 0 empties the cache: every read asks the engine. A nonzero value is answered at once. */
    kv.SetVolume(0);
    calls = fakeGetCalls();
    CHECK(kv.GetVolume() == 0 && kv.GetVolume() == 0);
    CHECK(fakeGetCalls() == calls + 2);
    /* A nonzero pitch is cached: reading it back calls nothing. */
    kv.SetPitch(40);
    calls = fakeGetCalls();
    CHECK(kv.GetPitch() == 40 && fakeGetCalls() == calls);

    /* The caches outlive the core; a change of voice refreshes them from the new engine. */
    kv.SetSpeed(40);
    kv.Uninit(0);
    /* Between Uninit and Init, reads answer 0, yet the cached 40 comes back after InitW without
       asking the engine. */
    CHECK(kv.GetSpeed() == 0);
    CHECK(kv.InitW(0) == 1);
    calls = fakeGetCalls();
    CHECK(kv.GetSpeed() == 40 && fakeGetCalls() == calls);
    CHECK(kv.SetVoiceA("Fake Voice 1") == 1);
    CHECK(kv.GetSpeed() == 40); /* same voice: caches kept */
    CHECK(kv.SetVoiceA("Fake Voice 2") == 1);
    /* A voice change reloads the caches from the new engine: speed 50, volume 80, replacing the 40
       set earlier. */
    CHECK(kv.GetSpeed() == 50 && kv.GetVolume() == 80);
    CHECK(strcmp(kv.GetVoiceA(), "Fake Voice 2") == 0);
    CHECK(kv.SetVoiceA("No Such Voice") == 0);
    CHECK(strcmp(kv.GetVoiceA(), "Fake Voice 2") == 0);
    /* Null and empty texts and a null voice are refused. */
    CHECK(kv.SetVoiceA(NULL) == 0 && kv.SpeakA(NULL) == 0 && kv.SpeakW(u"") == 0);
}

static void testDevices(void) {
    char16_t wide[260];
    char narrow[260];
    int count = kv.GetDeviceCount();
    CHECK(count >= 0);
    /* A device that does not exist has an empty name. */
    CHECK(kv.GetDeviceNameW(count + 3, NULL, 0) == 0);
    CHECK(kv.GetDeviceNameA(count + 3, NULL, 0) == 1);
    wide[0] = 'x';
    /* With a buffer, the missing device's empty name is written as a lone terminator. */
    CHECK(kv.GetDeviceNameW(count + 3, wide, 5) == 0 && wide[0] == 0);
    if (count > 0) {
        int length = kv.GetDeviceNameW(0, NULL, 0);
        int bytes = kv.GetDeviceNameA(0, NULL, 0);
        /* The byte count includes the terminator, so it exceeds the character count. */
        CHECK(length > 0 && bytes > length);
        CHECK(kv.GetDeviceNameW(0, wide, 260) == length && wide[length] == 0);
        int shortCopy = kv.GetDeviceNameW(0, wide, 5);
        /* A 5-unit buffer holds at most 4 characters: a 12-character name gives 4, a 3-character
           one gives 3. */
        CHECK(shortCopy == (length < 4 ? length : 4) && wide[shortCopy] == 0);
        /* A full copy answers the bytes written without the terminator. */
        CHECK(kv.GetDeviceNameA(0, narrow, 260) == bytes - 1);
        int shortBytes = kv.GetDeviceNameA(0, narrow, 5);
        CHECK(shortBytes <= 4 && narrow[shortBytes] == 0);
    }
    /* The fake engine has outputs 0 and 1. kvttsSetDevice answers 0 for success. */
    CHECK(kv.SetDevice(1) == 0);
    CHECK(kv.SetDevice(7) == 1);
}

static void testCompletion(void) {
    atomic_store(&g_notified, 0);
    /* Different values from the earlier registration, so the check below proves the latest
       SetNotify is used. */
    kv.SetNotify(onSpoken, 11, 22);
    CHECK(kv.Speak2A("one") == 1);
    CHECK(kv.Speak2A("two") == 1);
    CHECK(waitNotified(2, 10000));
    /* Waits further so that a third, extra report would be caught. */
    sleepMs(100);
    CHECK(atomic_load(&g_notified) == 2);
    CHECK(atomic_load(&g_lastParams[0]) == 0 && atomic_load(&g_lastParams[1]) == 11 &&
          atomic_load(&g_lastParams[2]) == 22);

    /* kvttsSpeakA stops the text before it: one report, for the second text. */
    atomic_store(&g_notified, 0);
    CHECK(kv.SpeakA("one") == 1 && kv.SpeakA("two") == 1);
    CHECK(waitNotified(1, 10000));
    sleepMs(100);
    CHECK(atomic_load(&g_notified) == 1);

    /* Nothing is reported once kvttsUninit has returned. */
    atomic_store(&g_notified, 0);
    CHECK(kv.SpeakA("three") == 1);
    /* Uninit right after SpeakA; the count taken then must not change in the 150 ms after. */
    kv.Uninit(0);
    int after = atomic_load(&g_notified);
    sleepMs(150);
    CHECK(atomic_load(&g_notified) == after);
}

static void testSettingsFile(const char* settingsFile) {
    FILE* file = fopen(settingsFile, "wb");
    /* CRLF lines; volume 150 is clamped to 100, speed -5 becomes 0, and pitch is absent, so the
       engine gets 50. */
    fputs("[setting]\r\nvoice=Fake Voice 3\r\nvolume=150\r\nspeed=-5\r\n", file);
    fclose(file);
    /* InitA(1) reads the settings file that InitA(0) elsewhere ignores. */
    CHECK(kv.InitA(1) == 1);
    CHECK(kv.GetVoiceA() && strcmp(kv.GetVoiceA(), "Fake Voice 3") == 0);
    CHECK(fakeLastSet(7) == 100 && fakeLastSet(6) == 0 && fakeLastSet(2) == 50);
    kv.SetVolume(70);
    CHECK(kv.Save() == 1);
    const char* saved = readFile(settingsFile);
    CHECK(saved && strstr(saved, "voice=Fake Voice 3") && strstr(saved, "volume=70") &&
          strstr(saved, "pitch=50"));
    /* Uninit(1) saves again, so the file then names Fake Voice 4; readFile overwrites the earlier
       text. */
    kv.SetVoiceA("Fake Voice 4");
    kv.Uninit(1);
    saved = readFile(settingsFile);
    CHECK(saved && strstr(saved, "voice=Fake Voice 4"));
}

static int runInterface(void* library, const char* folder) {
    /* Found by name on the library search path, so the fake ECI engine must be on that path;
       dlopen returns the handle of the engine the library uses. */
    void* engine = dlopen("libibmeci.so", RTLD_NOW);
    if (!engine) {
        fprintf(stderr, "the fake engine is not on the library path\n");
        return 1;
    }
    fakeLastSet = (int (*)(int))dlsym(engine, "fakeEciLastSet");
    fakeGetCalls = (int (*)(void))dlsym(engine, "fakeEciGetCalls");
    char settingsFile[600];
    snprintf(settingsFile, sizeof settingsFile, "%s/kvttscfg.ini", folder);

    /* Order matters: the first test needs the library uninitialised, the device test relies on the
       initialisation from the voices test, testCompletion ends with Uninit, and testSettingsFile
       initialises again. */
    testBeforeInitialisation(settingsFile);
    testVoicesAndParameters();
    testDevices();
    testCompletion();
    testSettingsFile(settingsFile);
    /* Removed so main can delete the folder, which rmdir does only when it is empty. */
    remove(settingsFile);
    return 0;
}

/* Restarts the enumeration, so each call moves the shared position. */
static int hasVoice(const char* wanted) {
    for (const char* name = kv.GetFirstVoiceA(); name; name = kv.GetNextVoiceA()) {
        if (strcmp(name, wanted) == 0) return 1;
    }
    return 0;
}

#define RMS "cmu_us_rms - English (America), male"
#define SLT "cmu_us_slt - English (America), female"

static int runSpeech(void) {
    CHECK(kv.InitA(0) == 1);
    /* flite's male voice is the one a new library speaks with. */
    CHECK(kv.GetVoiceA() && strcmp(kv.GetVoiceA(), RMS) == 0);
    CHECK(hasVoice(SLT) && hasVoice("cmu_us_awb - English (Scotland), male"));
    CHECK(hasVoice("English (America)"));
    CHECK(hasVoice("English (Great Britain)"));
    CHECK(hasVoice("Chinese (Mandarin)"));
    kv.SetNotify(onSpoken, 5, 6);

    CHECK(kv.SetVoiceA("English (America)") == 1);
    CHECK(kv.Speak2A("Hello, this is an English sentence.") == 1);
    /* Up to 30 seconds for real synthesis, then 300 ms more to catch a duplicate report. */
    CHECK(waitNotified(1, 30000));
    sleepMs(300);
    CHECK(atomic_load(&g_notified) == 1);

    CHECK(kv.SetVoiceW(u"Chinese (Mandarin)") == 1);
    CHECK(kv.Speak2W(u"你好，这是一个中文句子。") == 1);
    CHECK(waitNotified(2, 30000));
    sleepMs(300);
    CHECK(atomic_load(&g_notified) == 2);

    /* The same sentence in GB18030 through the A form ("你好"). */
    CHECK(kv.Speak2A("\xC4\xE3\xBA\xC3") == 1);
    CHECK(waitNotified(3, 30000));

    /* While paused the text cannot end; after resuming it does, on either engine. */
    static const char* const paused[] = {"English (Great Britain)", RMS};
    for (int i = 0; i < 2; ++i) {
        CHECK(kv.SetVoiceA(paused[i]) == 1);
        CHECK(kv.SpeakA("Pausing in the middle of a sentence.") == 1);
        CHECK(kv.Pause() == 1);
        sleepMs(1500);
        CHECK(atomic_load(&g_notified) == 3 + i);
        CHECK(kv.Resume() == 1);
        CHECK(waitNotified(4 + i, 30000));
    }

    /* The flite voices take every parameter, play through every device, and report each text
     * once; a stop drops the report of what it stopped. */
    CHECK(kv.SetVoiceA(SLT) == 1);
    CHECK(kv.SetSpeed(80) == 1 && kv.GetSpeed() == 80);
    CHECK(kv.SetPitch(30) == 1 && kv.GetPitch() == 30);
    CHECK(kv.SetVolume(60) == 1 && kv.GetVolume() == 60);
    for (int device = 0; device < kv.GetDeviceCount(); ++device) CHECK(kv.SetDevice(device) == 0);
    CHECK(kv.SetDevice(kv.GetDeviceCount() + 5) == 1);
    CHECK(kv.SetDevice(0) == 0);
    CHECK(kv.Speak2A("one") == 1 && kv.Speak2A("two") == 1);
    /* The two queued texts bring the count from 5 to 7. */
    CHECK(waitNotified(7, 30000));
    CHECK(kv.SpeakA("A sentence that is stopped before its end.") == 1);
    sleepMs(50);
    CHECK(kv.Stop() == 1);
    sleepMs(1000);
    /* The stopped text adds no report, so the count stays at 7. */
    CHECK(atomic_load(&g_notified) == 7);
    kv.Uninit(0);
    return 0;
}

/* What a completion callback does with the library, on the thread that delivers it. */
static void (*g_inside)(void);
static atomic_int g_insideCalls;
static const char* g_voice;      /* the voice that speaks first */
static const char* g_otherVoice; /* another voice of the same engine */

/* The call is counted before the action and the report after it, so waitNotified sees a report
   only once the action inside the callback has returned. */
static void reenter(intptr_t zero, intptr_t param1, intptr_t param2) {
    atomic_fetch_add(&g_insideCalls, 1);
    if (g_inside) g_inside();
    onSpoken(zero, param1, param2);
}

static void switchVoice(void) {
    CHECK(kv.SetVoiceA(g_otherVoice) == 1);
}
static void switchEngine(void) {
    CHECK(kv.SetVoiceW(u"Chinese (Mandarin)") == 1);
}
static void uninitialise(void) {
    kv.Uninit(0);
}
static void initialiseAgain(void) {
    CHECK(kv.InitA(0) == 1);
}
/* Three texts in a row, each started from the end of the one before. */
static void speakAgain(void) {
    /* Starts a new text only for the first two calls, giving three reports in all. */
    if (atomic_load(&g_insideCalls) < 3) CHECK(kv.SpeakA("again") == 1);
}
static void queueAgain(void) {
    if (atomic_load(&g_insideCalls) < 3) CHECK(kv.Speak2W(u"again") == 1);
}
static void everyExport(void) {
    char16_t wide[64];
    char narrow[64];
    kv.GetCount();
    for (const char* name = kv.GetFirstVoiceA(); name; name = kv.GetNextVoiceA()) {
    }
    for (const char16_t* name = kv.GetFirstVoiceW(); name; name = kv.GetNextVoiceW()) {
    }
    CHECK(kv.GetVoiceA() != NULL && kv.GetVoiceW() != NULL);
    kv.SetVolume(90);
    kv.SetSpeed(60);
    kv.SetPitch(40);
    kv.GetVolume();
    kv.GetSpeed();
    kv.GetPitch();
    kv.GetDeviceCount();
    kv.GetDeviceNameW(0, wide, 64);
    kv.GetDeviceNameA(0, narrow, 64);
    kv.SetDevice(0);
    kv.Pause();
    kv.Resume();
    kv.Stop();
    CHECK(kv.Speak2A("two") == 1);
    CHECK(kv.SpeakW(u"three") == 1);
    CHECK(kv.SetVoiceA(g_otherVoice) == 1);
    kv.SetNotify(onSpoken, 5, 6);
    /* A null callback, so the texts spoken above report nothing and the case expects one report. */
    kv.SetNotify(NULL, 0, 0);
    kv.Save();
    /* Ends uninitialised after a full Uninit/Init/Uninit(1) round, so the case expects no voice
       afterwards. */
    kv.Uninit(0);
    CHECK(kv.InitW(0) == 1);
    kv.Uninit(1);
}

/* Every export may be called from inside the completion callback, on either engine: the voice's
 * engine, its library and the core that deliver the report are replaced or freed while the
 * report is on its way out. */
static int runReentry(const char* settingsFile) {
    /* reports is how many times the callback must come; initialisedAfter whether a voice is still
       set afterwards. */
    static const struct {
        const char* name;
        void (*inside)(void);
        int reports; /* how many times the callback comes */
        int initialisedAfter;
    } cases[] = {
        {"switches voice", switchVoice, 1, 1},     {"switches engine", switchEngine, 1, 1},
        {"uninitialises", uninitialise, 1, 0},     {"initialises again", initialiseAgain, 1, 1},
        {"speaks again", speakAgain, 3, 1},        {"queues again", queueAgain, 3, 1},
        {"calls every export", everyExport, 1, 0},
    };
    /* Each pair is two voices of one engine, so switchVoice stays on it while switchEngine leaves
       it. */
    static const char* const voices[][2] = {{RMS, SLT},
                                            {"English (America)", "English (Great Britain)"},
                                            {"Fake Voice 1", "Fake Voice 2"}};
    for (size_t v = 0; v < sizeof voices / sizeof voices[0]; ++v) {
        g_voice = voices[v][0];
        g_otherVoice = voices[v][1];
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            /* Lets the case and voice be printed only when this case added failures. */
            int before = g_failures;
            atomic_store(&g_notified, 0);
            atomic_store(&g_insideCalls, 0);
            g_inside = cases[i].inside;
            CHECK(kv.InitA(0) == 1);
            CHECK(kv.SetVoiceA(g_voice) == 1);
            kv.SetNotify(reenter, 1, 2);
            CHECK(kv.Speak2A("one") == 1);
            CHECK(waitNotified(cases[i].reports, 30000));
            sleepMs(300); /* the report's way out, and no report too many */
            CHECK(atomic_load(&g_notified) == cases[i].reports);
            /* Compares whether a voice is set (0 or 1) with what the case expects. */
            CHECK((kv.GetVoiceW() != NULL) == cases[i].initialisedAfter);
            /* The library still speaks and reports afterwards. */
            g_inside = NULL;
            /* Starts again from whatever state the case left, to show that the library still
               speaks and reports one more time. */
            CHECK(kv.InitA(0) == 1);
            CHECK(kv.SetVoiceA(g_voice) == 1);
            kv.SetNotify(onSpoken, 1, 2);
            CHECK(kv.Speak2A("after") == 1);
            CHECK(waitNotified(cases[i].reports + 1, 30000));
            kv.Uninit(0);
            if (g_failures != before) {
                fprintf(stderr, "  in the callback that %s, on %s\n", cases[i].name, g_voice);
            }
        }
    }
    /* Uninit(1) in everyExport saves settings; removing the file lets main delete the folder. */
    remove(settingsFile);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s interface|speech|reentry LIBRARY\n", argv[0]);
        return 2;
    }
    char folder[256];
    /* Any mode other than speech or reentry runs the interface tests. */
    void* library = openPrivateCopy(argv[2], folder, sizeof folder);
    if (!library) {
        fprintf(stderr, "cannot load %s: %s\n", argv[2], dlerror());
        return 1;
    }
    if (!bindExports(library)) return 1;
    char settingsFile[600];
    snprintf(settingsFile, sizeof settingsFile, "%s/kvttscfg.ini", folder);
    int status = strcmp(argv[1], "speech") == 0    ? runSpeech()
                 : strcmp(argv[1], "reentry") == 0 ? runReentry(settingsFile)
                                                   : runInterface(library, folder);
    char copy[512];
    snprintf(copy, sizeof copy, "%s/libkvtts.so", folder);
    /* Removes the private copy and then its folder, which must be empty by now. */
    remove(copy);
    rmdir(folder);
    if (g_failures) fprintf(stderr, "%d check(s) failed\n", g_failures);
    /* Fails when the mode failed or any CHECK did. */
    return status || g_failures ? 1 : 0;
}
