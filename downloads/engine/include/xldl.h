/* libxldl.so: Wordfern's download engine. Four C functions and two packed binary records.
 *
 * A caller describes a download in a task parameter record (26564 bytes) and reads its progress
 * from a task information record (1429 bytes). Both are packed (no padding), little-endian, and
 * hold text as UTF-16 with a terminating zero. Bind the functions with dlopen and dlsym.
 *
 * Every task runs on a worker thread of its own; any number may run at once. The file is written
 * as NAME.part in the save folder (created when missing) and renamed to NAME only when the whole
 * body has arrived, replacing a file of that name. With IsResume set, a NAME.part left by an
 * earlier attempt is continued with a range request. A transfer that receives nothing for 60
 * seconds (or XLDL_STALL_SECONDS when the task is created) fails. No function exits, aborts or throws, and
 * none prints anything. */
#ifndef WORDFERN_XLDL_H
#define WORDFERN_XLDL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    XL_TASK_PARAM_SIZE = 26564,
    XL_TASK_INFO_SIZE = 1429
};

/* Values of the information record's stat field. */
enum {
    XL_STAT_FAILED = 1,    /* fail_code says why */
    XL_STAT_STOPPED = 2,   /* created, not started */
    XL_STAT_RUNNING = 3,
    XL_STAT_COMPLETE = 4,  /* the file is in place under its name */
    XL_STAT_STARTING = 5
};

/* Values of fail_code besides an HTTP status (400..599) the server answered with. */
enum {
    XL_FAIL_FILE = 1,          /* the folder or the file could not be written */
    XL_FAIL_INCOMPLETE = 2,    /* the body ended before the announced size */
    XL_FAIL_TOO_LARGE = 3,     /* the body passed the size limit; nothing was kept */
    XL_FAIL_TOO_SLOW = 4,      /* the transfer passed its total time limit; nothing was kept */
    XL_FAIL_NO_SPACE = 5,      /* the folder's disk has no room for the size limit and a reserve */
    XL_FAIL_CURL_BASE = 1000   /* 1000 + the libcurl error code of the transfer */
};

/* Prepares the engine; calling it again does nothing. Returns 1. */
int XL_Init(void);

/* Reads the parameter record: szTaskUrl, szRefUrl, szCookies, szFilename (a plain file name),
 * szSavePath (a folder) and IsResume. Returns the new task's handle, or 0 when the record is
 * missing, has no address, no folder, or a file name that is not a plain name. */
uint32_t XL_CreateTask(const void* taskParam);

/* Starts a created (or failed) task on its worker. Returns 1, or 0 for an unknown handle. */
int XL_StartTask(uint32_t task);

/* Fills the information record with the task's state: stat, fail_code, szFilename, nTotalSize
 * (0 while unknown), nTotalDownload, fPercent (0 to 1), nSrcTotal, nSrcUsing, nSpeed (bytes per
 * second, the transfer's average; it stays when the task has ended) and bIsOriginUsable; every other byte is zero. Returns 1, or 0 for an unknown handle or
 * a missing record, leaving the record as it was. */
int XL_QueryTaskInfoEx(uint32_t task, void* taskInfo);

#ifdef __cplusplus
}
#endif

#endif
