/*
 * The Ranvik client library: look addresses up in a local database, apply a
 * patch to it, and keep it up to date from a publisher's web folder.
 *
 * Plain C, for C and C++ and the foreign-function interfaces of other
 * languages. docs/protocol.md describes the files and formats involved.
 *
 * Conventions:
 * - Every function that can fail returns an int32_t: RANVIK_OK (0) or one of
 *   the ranvik_error values below. After a failure, the handle's message
 *   (ranvik_db_message, ranvik_updater_message) says what failed and where,
 *   in one line of UTF-8, for example
 *   "http://example.org/web/manifest.txt: HTTP status 500 (3 attempts)".
 *   The lookups, which only read their handle, are the exception: their
 *   errors are the few that each one lists, and they leave the message.
 * - Paths and URLs are UTF-8, NUL-terminated. Texts from the database are
 *   GBK bytes, NUL-terminated, exactly as the database holds them.
 * - Addresses are IPv4 addresses as 32-bit numbers: 1.2.3.4 is 0x01020304.
 * - Versions are release dates as numbers: 20261220 for 20 December 2026.
 * - No global state: any number of handles may exist at once, in any number
 *   of threads. One ranvik_db handle with its database open serves any
 *   number of threads at once: the lookups (ranvik_db_lookup,
 *   ranvik_db_lookup_text, ranvik_db_record, ranvik_db_record_count,
 *   ranvik_db_version) only read it. Opening, closing and freeing a handle
 *   must not overlap any other call with it; an updater is used by one
 *   thread at a time. A handle that is passed as NULL gives
 *   RANVIK_ERROR_INVALID_ARGUMENT.
 * - A file that the library writes appears whole or not at all: it is
 *   written under a temporary name in the same folder, flushed, and renamed
 *   into place. A failed call leaves the files it was to replace as they
 *   were and removes its temporary files.
 * - A file that the library writes gets the mode of a plain new file there:
 *   on POSIX systems 0666 less the umask, which the library never changes.
 *   Before writing beside a file, the library removes the temporary files of
 *   that file's name that an earlier call, stopped before its end, left
 *   behind; never one that a call at work still holds.
 *
 * Link with -lranvik_client (a shared library, or the static one with
 * RANVIK_CLIENT_STATIC defined before this header on Windows).
 */
#ifndef RANVIK_CLIENT_H_
#define RANVIK_CLIENT_H_

#include <stdint.h>

#if defined(_WIN32) && !defined(RANVIK_CLIENT_STATIC)
#if defined(RANVIK_CLIENT_BUILDING)
#define RANVIK_CLIENT_API __declspec(dllexport)
#else
#define RANVIK_CLIENT_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define RANVIK_CLIENT_API __attribute__((visibility("default")))
#else
#define RANVIK_CLIENT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The library's version ---------------------------------------------- */

/* The version of this header. The major number changes only with a change
   that breaks callers (the shared library's file name, libranvik_client.so.N,
   carries it); a new minor number adds functions, error values or report
   fields, which a caller can test for before it uses them. */
#define RANVIK_CLIENT_VERSION_MAJOR 1
#define RANVIK_CLIENT_VERSION_MINOR 0
#define RANVIK_CLIENT_VERSION_PATCH 0
/* 10000 * MAJOR + 100 * MINOR + PATCH, for comparisons: 10000 for 1.0.0. */
#define RANVIK_CLIENT_VERSION_NUMBER                                            \
  (10000 * RANVIK_CLIENT_VERSION_MAJOR + 100 * RANVIK_CLIENT_VERSION_MINOR + \
   RANVIK_CLIENT_VERSION_PATCH)

/* The version of the library that is loaded, as "MAJOR.MINOR.PATCH", which
   may be newer than the header a program was built with; never NULL. */
RANVIK_CLIENT_API const char* ranvik_client_version(void);

/* ---- Error values ------------------------------------------------------ */

typedef enum ranvik_error {
  RANVIK_OK = 0,
  /* A NULL handle or pointer, an empty path, a malformed address text, URL
     or SHA-256 text, or a setting out of range. */
  RANVIK_ERROR_INVALID_ARGUMENT = 1,
  /* The library could not get the memory it needed. */
  RANVIK_ERROR_OUT_OF_MEMORY = 2,
  /* A local file does not exist (for lookups: the database; for
     ranvik_apply_patch: the database or the patch). */
  RANVIK_ERROR_NOT_FOUND = 3,
  /* The system refused to read or write a local file. */
  RANVIK_ERROR_IO = 4,
  /* The file is not a database: it fails the validity rules. */
  RANVIK_ERROR_NOT_A_DATABASE = 5,
  /* The patch is damaged: wrong magic or header CRC, section offsets that do
     not fit, a stream that does not decode to its payload, or change records
     that break the format. */
  RANVIK_ERROR_BAD_PATCH = 6,
  /* The patch is sound but leads from another release: its older version or
     older record count is not the database's. */
  RANVIK_ERROR_PATCH_MISMATCH = 7,
  /* The result is not the release it should be: its record count, version,
     size or SHA-256 differs from what the patch header or the manifest says. */
  RANVIK_ERROR_RESULT_MISMATCH = 8,
  /* A download failed: no connection, a timeout, an HTTP status other than
     200, a body cut short, a TLS certificate that is not accepted. */
  RANVIK_ERROR_NETWORK = 9,
  /* The publisher's versions.txt or manifest.txt is malformed or names no
     release, or a full copy does not decode to its release. */
  RANVIK_ERROR_BAD_PUBLICATION = 10,
  /* The publisher is in the middle of a release: versions.txt names a
     version that the manifest does not list yet; or another update of the
     same database holds its turn (see ranvik_updater_set_wait_for_turn).
     Try again later. */
  RANVIK_ERROR_TRY_LATER = 11,
  /* An input exceeds what the formats or the library's bounds allow. */
  RANVIK_ERROR_TOO_LARGE = 12,
  /* A failure of none of the kinds above, inside the library; the message
     says what it was. */
  RANVIK_ERROR_INTERNAL = 13,
  /* Public keys are set (ranvik_updater_set_public_keys) and the publisher
     serves no signature beside manifest.txt, or one that is malformed. */
  RANVIK_ERROR_UNSIGNED = 14,
  /* The manifest is signed by a key that is not among those set: another
     publisher's, or an attacker's. */
  RANVIK_ERROR_UNKNOWN_KEY = 15,
  /* The signature is by a key among those set, but not of these bytes: the
     manifest was changed after it was signed. */
  RANVIK_ERROR_BAD_SIGNATURE = 16,
  /* The publication's release is older than the database's, and going back
     was not allowed (ranvik_updater_set_allow_older). */
  RANVIK_ERROR_OLDER_RELEASE = 17,
  /* The manifest was written longer ago than ranvik_updater_set_max_age
     allows, or does not say when. */
  RANVIK_ERROR_STALE_PUBLICATION = 18,
  /* The progress callback asked the update to stop. */
  RANVIK_ERROR_CANCELLED = 19
} ranvik_error;

/* A short constant English name for an error value, such as "network"; never
   NULL ("unknown" for a value not listed above). */
RANVIK_CLIENT_API const char* ranvik_error_name(int32_t error);

/* ---- Looking addresses up ---------------------------------------------- */

typedef struct ranvik_db ranvik_db;

/* One record: the range [start_ip, end_ip] and its two texts (GBK). The text
   pointers stay valid until the handle is closed, reopened or freed. */
typedef struct ranvik_record {
  uint32_t start_ip;
  uint32_t end_ip;
  const char* country;
  const char* area;
} ranvik_record;

/* A new handle with no database open; NULL only when memory runs out. */
RANVIK_CLIENT_API ranvik_db* ranvik_db_new(void);

/* Closes the handle's database, if any, and frees the handle. NULL is
   allowed and does nothing. */
RANVIK_CLIENT_API void ranvik_db_free(ranvik_db* db);

/* Opens the database file at `path` for lookups, closing the one open
   before. The file is mapped read-only, not read into memory: its pages are
   read as lookups need them. It may be replaced by moving a new file over
   its name (as an update does) while it is open, and the handle keeps
   reading the file it opened; it must never be rewritten in place or cut
   short, which ends the process at the next lookup of a page that is gone
   (SIGBUS). On Windows an open handle prevents the file from being
   replaced; close it first. Errors, with the cause in the message:
   NOT_FOUND, IO (the system's reason, as "Permission denied"),
   NOT_A_DATABASE (the validity rule that the file breaks), TOO_LARGE (larger
   than a database can be, 128 MiB), OUT_OF_MEMORY. */
RANVIK_CLIENT_API int32_t ranvik_db_open(ranvik_db* db, const char* path);

/* Closes the open database, if any; the handle can open another. */
RANVIK_CLIENT_API void ranvik_db_close(ranvik_db* db);

/* The open database's record count (its version record included) and
   version (0 when its version record holds no date). Both 0 when no
   database is open. */
RANVIK_CLIENT_API uint32_t ranvik_db_record_count(const ranvik_db* db);
RANVIK_CLIENT_API uint32_t ranvik_db_version(const ranvik_db* db);

/* The record whose range holds `address`: the last record, from the second
   on, whose start is at most `address`, else the first record. An address in
   a gap between two ranges gives the earlier record; compare end_ip with the
   address to tell. Errors: INVALID_ARGUMENT (no database open, or `record`
   NULL). A record of the file that lies outside the file reads as
   {0, 0, "", ""}, never beyond the file. */
RANVIK_CLIENT_API int32_t ranvik_db_lookup(const ranvik_db* db, uint32_t address, ranvik_record* record);

/* As ranvik_db_lookup, for an address in dotted text ("1.2.3.4": four
   decimal numbers of 0 to 255). Errors: INVALID_ARGUMENT also for any other
   text, OUT_OF_MEMORY (a text too long to look at). */
RANVIK_CLIENT_API int32_t ranvik_db_lookup_text(const ranvik_db* db, const char* address, ranvik_record* record);

/* Record `number`, counted from 1. Errors: INVALID_ARGUMENT (no database
   open, `record` NULL), NOT_FOUND (number 0 or above the record count). */
RANVIK_CLIENT_API int32_t ranvik_db_record(const ranvik_db* db, uint32_t number, ranvik_record* record);

/* The message of the handle's last failed ranvik_db_open, "" after one that
   succeeded and after ranvik_db_close; valid until the handle is next
   opened, closed or freed. The lookups leave it as it is. Never NULL for a
   handle. */
RANVIK_CLIENT_API const char* ranvik_db_message(const ranvik_db* db);

/* ---- Patches and updates ----------------------------------------------- */

typedef struct ranvik_updater ranvik_updater;

/* A new updater with the default settings: connect timeout 15 s, stall
   timeout 30 s, at most 600 s for a whole update, 2 retries, no progress
   callback. NULL only when memory runs
   out. */
RANVIK_CLIENT_API ranvik_updater* ranvik_updater_new(void);

/* Frees the updater. NULL is allowed and does nothing. */
RANVIK_CLIENT_API void ranvik_updater_free(ranvik_updater* updater);

/* How long to wait for a connection (milliseconds) and for the next byte of
   an answer (whole seconds). Errors: INVALID_ARGUMENT for a zero value. */
RANVIK_CLIENT_API int32_t ranvik_updater_set_timeouts(ranvik_updater* updater, uint32_t connect_ms,
                                                      uint32_t stall_seconds);

/* The longest that one ranvik_update may take, in whole seconds, every
   request and retry included; past it the update fails with NETWORK and
   leaves the database as it was. Besides, a download that brings less than
   1024 bytes a second on average over the stall timeout has stalled, so a
   server that drips its answer cannot hold an update for long. Errors:
   INVALID_ARGUMENT for 0. */
RANVIK_CLIENT_API int32_t ranvik_updater_set_max_time(ranvik_updater* updater, uint32_t seconds);

/* How many times a download that failed for a transient reason (no
   connection, a timeout, a body cut short, HTTP status 5xx) is tried again
   before its route counts as failed; at most 10. */
RANVIK_CLIENT_API int32_t ranvik_updater_set_retries(ranvik_updater* updater, uint32_t retries);

/* Called during downloads, from the thread that called ranvik_update:
   `url` is the file being fetched, `received` its bytes so far and `total`
   its announced size (0 when unknown). NULL turns it off. */
typedef void (*ranvik_progress_fn)(void* context, const char* url, uint64_t received, uint64_t total);
RANVIK_CLIENT_API int32_t ranvik_updater_set_progress(ranvik_updater* updater, ranvik_progress_fn progress,
                                                      void* context);

/* As ranvik_progress_fn, and its return value decides: 0 goes on, any other
   value stops the update at once with RANVIK_ERROR_CANCELLED; the database
   stays as it was and no temporary file is left. Setting either callback
   replaces the other. */
typedef int32_t (*ranvik_progress_check_fn)(void* context, const char* url, uint64_t received, uint64_t total);
RANVIK_CLIENT_API int32_t ranvik_updater_set_progress_check(ranvik_updater* updater, ranvik_progress_check_fn progress,
                                                            void* context);

/* The publisher's public keys, `count` texts: each the one line that
   `ranvik key generate` prints (56 base64 characters), or the whole text of
   its release.pub file. With keys set, ranvik_update trusts only a manifest
   that one of them signed (manifest.txt.sig beside it, in signify's format):
   it takes the target release from that manifest, not from versions.txt,
   and refuses an unsigned manifest (UNSIGNED), one signed by another key
   (UNKNOWN_KEY) or a signature that does not hold (BAD_SIGNATURE), leaving
   the database as it was. Give the old and the new key while a publisher
   rolls its key over. A count of 0 removes the keys: the publication is then
   trusted as served. Errors: INVALID_ARGUMENT for a text that is no public
   key (the keys stay as they were). */
RANVIK_CLIENT_API int32_t ranvik_updater_set_public_keys(ranvik_updater* updater, const char* const* keys,
                                                         uint32_t count);

/* Whether ranvik_update may replace the database by an older release than it
   holds (0, the default: no, it fails with OLDER_RELEASE). */
RANVIK_CLIENT_API int32_t ranvik_updater_set_allow_older(ranvik_updater* updater, int32_t allow);

/* Refuses, with STALE_PUBLICATION, a manifest written more than `days` days
   ago (by its WRITTEN line, which a signed manifest vouches for), so that a
   server cannot hold a client on an old publication for ever. 0, the
   default, takes a manifest of any age. */
RANVIK_CLIENT_API int32_t ranvik_updater_set_max_age(ranvik_updater* updater, uint32_t days);

/* The file of PEM certificates that TLS accepts instead of the system's;
   NULL or "" for the system's. On Windows only the system's store is used,
   and a file set here makes every https download fail with
   INVALID_ARGUMENT. */
RANVIK_CLIENT_API int32_t ranvik_updater_set_ca_file(ranvik_updater* updater, const char* path);

/* The proxy for every download, as "http://host:port"; NULL or "" for the
   platform's own choice: on POSIX systems the http_proxy, https_proxy and
   no_proxy environment variables (honoured also before this setting
   existed), on Windows the system's proxy setting. */
RANVIK_CLIENT_API int32_t ranvik_updater_set_proxy(ranvik_updater* updater, const char* proxy);

/* The User-Agent header of every request; NULL or "" for "ranvik". */
RANVIK_CLIENT_API int32_t ranvik_updater_set_user_agent(ranvik_updater* updater, const char* user_agent);

/* Whether ranvik_update replaces a file at its `db_path` that is not a
   database (one that fails the validity rules, or is larger than a database
   can be) by the full copy: 1, the default, as if there were no file, so
   that a damaged database mends itself; 0 leaves such a file as it is and
   fails with NOT_A_DATABASE, for a path that may name another file. */
RANVIK_CLIENT_API int32_t ranvik_updater_set_replace_non_database(ranvik_updater* updater, int32_t replace);

/* Whether ranvik_update waits for another update of the same database to end
   (1, the default) or fails at once with TRY_LATER (0). Turns: an update
   holds, from its start to its end, the lock of the file `db_path` + ".lock"
   beside the database, the system's lock of that file, which it gives back
   when its holder ends in any way. Updates of the same path, in this process
   or in others, so take turns, and the next one finds the database as the
   one before left it: at the newest release, it then downloads only the two
   lists. The lock file is made at the first update and stays (removing it
   would let two updates run at once); a folder in which it cannot be made
   fails the update with IO. */
RANVIK_CLIENT_API int32_t ranvik_updater_set_wait_for_turn(ranvik_updater* updater, int32_t wait);

/* Applies the patch file at `patch_path` to the database at `db_path` and
   writes the result to `out_path`, which may be `db_path` itself. Checks
   the patch's magic and header CRC, that its older version and record count
   are the database's, the payload it decodes to, and that the result has
   the record count and version that the header names; when `sha256_hex` is
   not NULL (64 hexadecimal digits), also that the result's SHA-256 is that.
   The result is written in the layout of docs/protocol.md. Errors:
   INVALID_ARGUMENT, NOT_FOUND, IO, NOT_A_DATABASE, BAD_PATCH,
   PATCH_MISMATCH, RESULT_MISMATCH, TOO_LARGE, OUT_OF_MEMORY. */
RANVIK_CLIENT_API int32_t ranvik_apply_patch(ranvik_updater* updater, const char* db_path, const char* patch_path,
                                             const char* out_path, const char* sha256_hex);

/* Takes the database at `db_path` to the newest release that the publisher
   under `base_url` serves (base_url/versions.txt names it; base_url/
   manifest.txt lists the releases). Chooses, by the sizes the server gives,
   the route with the fewest bytes: the direct patch, the chain of patches
   from release to release, or the full copy; tries the next route when one
   fails. Every download goes to a temporary file beside the database; every
   step is checked; the database is replaced, atomically, only once the
   newest release has been made and its SHA-256 matches the manifest's. A
   missing file at `db_path` is created from the full copy. With public keys
   set, the manifest must be signed by one of them, and names the release
   itself (see ranvik_updater_set_public_keys). The database is never
   replaced by an older release unless allowed. One update of a database at
   a time: see ranvik_updater_set_wait_for_turn. RANVIK_OK when the database
   is the newest release afterwards, whether it changed or not (see
   ranvik_updater_report). Errors: INVALID_ARGUMENT, IO, NETWORK,
   BAD_PUBLICATION, TRY_LATER, RESULT_MISMATCH, BAD_PATCH, TOO_LARGE,
   NOT_A_DATABASE (see ranvik_updater_set_replace_non_database),
   OUT_OF_MEMORY: the error of the last route tried; before any route,
   UNSIGNED, UNKNOWN_KEY, BAD_SIGNATURE, OLDER_RELEASE, STALE_PUBLICATION;
   CANCELLED whenever the progress callback asks. */
RANVIK_CLIENT_API int32_t ranvik_update(ranvik_updater* updater, const char* db_path, const char* base_url);

/* How the last ranvik_update went. */
typedef enum ranvik_route {
  RANVIK_ROUTE_NONE = 0,   /* nothing was downloaded: up to date, or failed */
  RANVIK_ROUTE_DIRECT = 1, /* the patch from the database's version to the newest */
  RANVIK_ROUTE_CHAIN = 2,  /* the patches from release to release */
  RANVIK_ROUTE_FULL = 3    /* the full copy of the newest release */
} ranvik_route;

typedef struct ranvik_update_report {
  uint32_t old_version;      /* the database's version before; 0 when there was none */
  uint32_t new_version;      /* the newest release's version; 0 when it was not learned */
  int32_t changed;           /* 1 when the database file was replaced or created */
  int32_t route;             /* a ranvik_route: the route that succeeded */
  uint32_t steps;            /* files that route applied: patches, or 1 for the full copy */
  uint32_t failed_routes;    /* routes tried before it that failed */
  uint64_t bytes_downloaded; /* every byte received, failed routes and the lists included */
} ranvik_update_report;

/* Fills `report` for the updater's last ranvik_update (all zero before the
   first). Errors: INVALID_ARGUMENT for NULL. The struct keeps these fields
   for good; later fields come through ranvik_updater_report_field. */
RANVIK_CLIENT_API int32_t ranvik_updater_report(const ranvik_updater* updater, ranvik_update_report* report);

/* One field of the last update's report, by number, so that later versions
   can add fields without changing a struct that callers allocate. */
typedef enum ranvik_report_field {
  RANVIK_REPORT_OLD_VERSION = 1,
  RANVIK_REPORT_NEW_VERSION = 2,
  RANVIK_REPORT_CHANGED = 3,
  RANVIK_REPORT_ROUTE = 4,
  RANVIK_REPORT_STEPS = 5,
  RANVIK_REPORT_FAILED_ROUTES = 6,
  RANVIK_REPORT_BYTES_DOWNLOADED = 7
} ranvik_report_field;

/* Puts the field's value into *value. Errors: INVALID_ARGUMENT for NULL or
   a field number that this library does not know (a newer header's). */
RANVIK_CLIENT_API int32_t ranvik_updater_report_field(const ranvik_updater* updater, int32_t field,
                                                      uint64_t* value);

/* What ranvik_update would do, found as it finds it but without taking its
   turn or writing anything: ranvik_update_check downloads versions.txt and
   the manifest, reads the database, asks the server the sizes of the patches
   with HEAD requests, and fills `plan` with the route that ranvik_update
   would try first. The message then lists that route's files, below
   base_url, one a line. Errors: those of ranvik_update before its first
   download of a route. */
typedef struct ranvik_update_plan {
  uint32_t old_version;      /* the database's version; 0 when there is none */
  uint32_t new_version;      /* the newest release's version */
  int32_t route;             /* a ranvik_route; NONE when the database is the newest release */
  uint32_t steps;            /* files of that route: patches, or 1 for the full copy */
  uint64_t bytes;            /* their size, from the manifest and the server's answers */
  int32_t bytes_known;       /* 0 when the server told no size of a patch of the route:
                                `bytes` then counts the other files only */
  uint64_t bytes_downloaded; /* what the check itself received: the two lists */
} ranvik_update_plan;

RANVIK_CLIENT_API int32_t ranvik_update_check(ranvik_updater* updater, const char* db_path, const char* base_url,
                                              ranvik_update_plan* plan);

/* The message of the updater's last failure, "" after a success; after an
   update that succeeded on a later route, the reasons the earlier routes
   failed, one a line; after a check, the files to download (see
   ranvik_update_check). Valid until the next call with the updater. */
RANVIK_CLIENT_API const char* ranvik_updater_message(const ranvik_updater* updater);

#ifdef __cplusplus
}
#endif

#endif /* RANVIK_CLIENT_H_ */
