/* Drives libxldl.so as a C caller that knows only the byte offsets of the two records: both are
 * built and read by hand, without the project's header.
 *   xldl_c_test LIB BASE_URL FOLDER
 * BASE_URL serves /file.bin (the 3000 bytes i % 251) and answers 404 for /missing.bin. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Counts failed CHECKs; main's exit status comes from it. */
static int g_failures;
/* Logs a failed condition and carries on, so one run reports every failed check; do/while(0) lets
   the macro be used as a single statement. */
#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++g_failures;                                                           \
        }                                                                           \
    } while (0)

/* Filled from the library's exports by dlsym in main; every call below goes through these. */
static int (*xlInit)(void);
static uint32_t (*xlCreateTask)(const void*);
static int (*xlStartTask)(uint32_t);
static int (*xlQueryTaskInfoEx)(uint32_t, void*);

/* ASCII text as UTF-16LE with a terminator at offset. */
static void putText(unsigned char* record, size_t offset, const char* text) {
    size_t i = 0;
    for (; text[i]; ++i) {
        record[offset + 2 * i] = (unsigned char)text[i];
        record[offset + 2 * i + 1] = 0;
    }
    /* The terminator is written after the last character; the caller must leave room for it in the
       field. */
    record[offset + 2 * i] = record[offset + 2 * i + 1] = 0;
}

static void putInt32(unsigned char* record, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) record[offset + i] = (unsigned char)(value >> (8 * i));
}

static uint64_t getInt(const unsigned char* record, size_t offset, int width) {
    uint64_t value = 0;
    /* Little-endian: the loop starts at the highest byte so that the byte at offset ends up least
       significant. */
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | record[offset + i];
    return value;
}

static float getFloat(const unsigned char* record, size_t offset) {
    uint32_t bits = (uint32_t)getInt(record, offset, 4);
    float value;
    /* memcpy reinterprets the stored bits as a float without breaking aliasing rules. */
    memcpy(&value, &bits, sizeof value);
    return value;
}

static int sameText(const unsigned char* record, size_t offset, const char* ascii) {
    size_t i = 0;
    for (; ascii[i]; ++i) {
        if (getInt(record, offset + 2 * i, 2) != (unsigned char)ascii[i]) return 0;
    }
    /* After the last character a zero unit must follow, so a longer stored text does not match. */
    return getInt(record, offset + 2 * i, 2) == 0;
}

static uint32_t createTask(const char* url, const char* name, const char* folder) {
    /* The buffer is static and zeroed on every call, so each task starts from a clean record and
       unused fields stay zero. */
    static unsigned char param[26564];
    memset(param, 0, sizeof param);
    putText(param, 4, url);         /* szTaskUrl */
    putText(param, 16532, name);    /* szFilename */
    putText(param, 17572, folder);  /* szSavePath */
    /* nReserved1 = 5 and IsResume = 1 match the defaults TaskParamWrapper writes. */
    putInt32(param, 18360, 5);      /* nReserved1 */
    putInt32(param, 18368, 1);      /* IsResume */
    return xlCreateTask(param);
}

/* Queries until stat is 1, 2 or 4 (or ten seconds pass); info keeps the last record. */
static uint32_t waitForEnd(uint32_t task, unsigned char* info) {
    /* A pause of 5 ms over 2000 tries gives the ten seconds. */
    struct timespec pause = {0, 5 * 1000000L};
    for (int i = 0; i < 2000; ++i) {
        /* A failed query is retried like one with an unfinished stat. */
        if (xlQueryTaskInfoEx(task, info)) {
            uint32_t stat = (uint32_t)getInt(info, 0, 4);
            if (stat == 1 || stat == 2 || stat == 4) return stat;
        }
        nanosleep(&pause, NULL);
    }
    /* The return of 0 matches neither 1 nor 4, so the caller's CHECK fails on a timeout. */
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: xldl_c_test LIB BASE_URL FOLDER\n");
        return 2;
    }
    /* RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here
       rather than mid-test. */
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    xlInit = (int (*)(void))dlsym(library, "XL_Init");
    xlCreateTask = (uint32_t (*)(const void*))dlsym(library, "XL_CreateTask");
    xlStartTask = (int (*)(uint32_t))dlsym(library, "XL_StartTask");
    xlQueryTaskInfoEx = (int (*)(uint32_t, void*))dlsym(library, "XL_QueryTaskInfoEx");
    if (!xlInit || !xlCreateTask || !xlStartTask || !xlQueryTaskInfoEx) {
        fprintf(stderr, "missing export\n");
        return 1;
    }
    const char* base = argv[2];
    const char* folder = argv[3];
    char url[512];
    unsigned char info[1429];

    xlInit();

    /* A file that arrives whole. */
    snprintf(url, sizeof url, "%s/file.bin", base);
    uint32_t task = createTask(url, "unit1.mp3", folder);
    CHECK(task != 0);
    /* The 0xAB fill means the reserved-bytes check below only passes if the query writes zeros
       over it. */
    memset(info, 0xAB, sizeof info);
    CHECK(xlQueryTaskInfoEx(task, info) == 1);
    CHECK(getInt(info, 0, 4) == 2); /* created, not started */
    CHECK(xlStartTask(task) == 1);
    /* Stat 4 ends a successful download; the failed one below ends with 1. */
    CHECK(waitForEnd(task, info) == 4);
    CHECK(getInt(info, 4, 4) == 0);                /* fail_code */
    CHECK(sameText(info, 8, "unit1.mp3"));         /* szFilename */
    CHECK(getInt(info, 1048, 8) == 3000);          /* nTotalSize */
    CHECK(getInt(info, 1056, 8) == 3000);          /* nTotalDownload */
    CHECK(getFloat(info, 1064) == 1.0f);           /* fPercent */
    CHECK(info[1164] == 1);                        /* bIsOriginUsable */
    {
        int reservedZero = 1;
        /* The reserved tail runs from 1173, after IsCreatingFile at 1169 to 1172, to the record's
           last byte at 1428. */
        for (size_t i = 1173; i < 1429; ++i) reservedZero &= info[i] == 0;
        CHECK(reservedZero);
    }
    char path[1024];
    snprintf(path, sizeof path, "%s/unit1.mp3", folder);
    FILE* file = fopen(path, "rb");
    CHECK(file != NULL);
    if (file) {
        /* Reading up to 4000 bytes and expecting 3000 also shows that the file has nothing extra
           at its end. */
        unsigned char body[4000];
        size_t n = fread(body, 1, sizeof body, file);
        fclose(file);
        CHECK(n == 3000);
        int same = 1;
        for (size_t i = 0; i < n; ++i) same &= body[i] == (unsigned char)(i % 251);
        CHECK(same);
    }

    /* A 404 fails with the status as fail_code and leaves no file. */
    snprintf(url, sizeof url, "%s/missing.bin", base);
    task = createTask(url, "unit2.mp3", folder);
    CHECK(task != 0);
    CHECK(xlStartTask(task) == 1);
    /* With the 404 the task must end with stat 1, not 4, and carry the HTTP status as fail_code. */
    CHECK(waitForEnd(task, info) == 1);
    CHECK(getInt(info, 4, 4) == 404);
    snprintf(path, sizeof path, "%s/unit2.mp3", folder);
    CHECK(fopen(path, "rb") == NULL);

    /* A handle the engine does not know, and records it cannot take. */
    memset(info, 0x5A, sizeof info);
    CHECK(xlQueryTaskInfoEx(task + 1000, info) == 0);
    CHECK(info[0] == 0x5A && info[1428] == 0x5A); /* left as it was */
    CHECK(xlStartTask(0) == 0);
    CHECK(xlCreateTask(NULL) == 0);
    CHECK(createTask("", "a.mp3", folder) == 0);
    /* A file name that climbs out of the folder with ../ must be refused when the task is created. */
    CHECK(createTask(url, "../escape.mp3", folder) == 0);
    CHECK(xlQueryTaskInfoEx(task, NULL) == 0);

    if (g_failures) fprintf(stderr, "%d check(s) failed\n", g_failures);
    /* Any failed check makes the exit status 1; usage and load errors use 2 and 1 above. */
    return g_failures ? 1 : 0;
}
