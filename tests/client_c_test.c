/*
 * The client library through its C header only, compiled as C: handles,
 * lookups, patch apply and the error values with their messages.
 *
 * Usage: client_c_test FOLDER, where FOLDER holds the two example releases
 * 20261120.dat and 20261220.dat and the patch 20261120-20261220.dif between
 * them. The program writes its own files into FOLDER and exits 0 when every
 * check holds.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ranvik/client.h"

/* Failed checks are counted and the run goes on, so one run reports them all; main turns the count
   into the exit status. */
static int failures = 0;

/* The do-while makes the macro a single statement, usable after an if without braces. It does not
   leave the function, so code after a failed check still runs. */
#define CHECK(condition)                                              \
  do {                                                                \
    if (!(condition)) {                                               \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

/* The call is stored first because its result is used more than once and the call must run only
   once. The underscore in got_ keeps it apart from names used in the call's arguments. */
#define CHECK_ERROR(call, expected)                                                                  \
  do {                                                                                               \
    int32_t got_ = (call);                                                                           \
    if (got_ != (expected)) {                                                                        \
      fprintf(stderr, "%s:%d: %s gave %s, not %s\n", __FILE__, __LINE__, #call, ranvik_error_name(got_), \
              ranvik_error_name(expected));                                                          \
      ++failures;                                                                                    \
    }                                                                                                \
  } while (0)

/* Set once by main before the first test; in_folder puts it before every name. */
static char folder[4096];

/* The buffer must hold 4096 bytes, the size assumed here. Returning it lets a call build its path
   in place; the next use of the same buffer overwrites that path. */
static const char* in_folder(char* buffer, const char* name) {
  snprintf(buffer, 4096, "%s/%s", folder, name);
  return buffer;
}

/* The whole file, or NULL; *size gets its length. */
static char* read_file(const char* path, long* size) {
  /* Binary mode, so that the length and the bytes are those on disk on Windows too. The caller
     frees the result. When the file cannot be opened, *size keeps its old value. */
  FILE* file = fopen(path, "rb");
  char* bytes;
  if (file == NULL) return NULL;
  fseek(file, 0, SEEK_END);
  *size = ftell(file);
  fseek(file, 0, SEEK_SET);
  /* The extra byte keeps the request above zero for an empty file, for which malloc could
     otherwise return NULL and look like a failure. */
  bytes = malloc((size_t)*size + 1);
  if (bytes != NULL && fread(bytes, 1, (size_t)*size, file) != (size_t)*size) {
    /* A short read counts as a failure, so a caller never compares or copies half a file. */
    free(bytes);
    bytes = NULL;
  }
  fclose(file);
  return bytes;
}

static int write_file(const char* path, const char* bytes, long size) {
  FILE* file = fopen(path, "wb");
  int written;
  if (file == NULL) return 0;
  written = fwrite(bytes, 1, (size_t)size, file) == (size_t)size;
  /* fclose comes first in the condition so that the file is closed even after a short write. Its
     result counts because buffered bytes may reach the disk only then. */
  return fclose(file) == 0 && written;
}

static int same_files(const char* a, const char* b) {
  /* The sizes start out different, so two files that cannot be opened do not pass for equal. The
     pointer checks come before memcmp, which must not get NULL, while free accepts it. */
  long size_a = -1, size_b = -2;
  char* bytes_a = read_file(a, &size_a);
  char* bytes_b = read_file(b, &size_b);
  const int same = bytes_a != NULL && bytes_b != NULL && size_a == size_b && memcmp(bytes_a, bytes_b, (size_t)size_a) == 0;
  free(bytes_a);
  free(bytes_b);
  return same;
}

/* Tests by opening for reading, so a file that is there but cannot be read counts as missing. */
static int file_exists(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  fclose(file);
  return 1;
}

static int contains(const char* text, const char* part) { return strstr(text, part) != NULL; }

static void error_names(void) {
  CHECK(strcmp(ranvik_error_name(RANVIK_OK), "ok") == 0);
  CHECK(strcmp(ranvik_error_name(RANVIK_ERROR_NETWORK), "network") == 0);
  CHECK(strcmp(ranvik_error_name(RANVIK_ERROR_TOO_LARGE), "too large") == 0);
  CHECK(strcmp(ranvik_error_name(-1), "unknown") == 0);
  /* Expects RANVIK_ERROR_CANCELLED to be the last named value; a named error added right after it
     makes this check fail. */
  CHECK(strcmp(ranvik_error_name(RANVIK_ERROR_CANCELLED + 1), "unknown") == 0);
}

/* Without a handle, calls that return an error value give invalid argument, the message calls give
   an empty string and not NULL, the counts give 0, and the free calls do nothing harmful. */
static void null_handles(void) {
  ranvik_record record;
  ranvik_update_report report;
  CHECK_ERROR(ranvik_db_open(NULL, "x.dat"), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_db_lookup(NULL, 1, &record), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_apply_patch(NULL, "a", "b", "c", NULL), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_update(NULL, "a", "http://127.0.0.1/"), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_updater_report(NULL, &report), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK(strcmp(ranvik_db_message(NULL), "") == 0);
  CHECK(strcmp(ranvik_updater_message(NULL), "") == 0);
  CHECK(ranvik_db_record_count(NULL) == 0 && ranvik_db_version(NULL) == 0);
  ranvik_db_free(NULL);
  ranvik_updater_free(NULL);
}

static void lookups(void) {
  char path[4096];
  ranvik_record record;
  ranvik_db* db = ranvik_db_new();
  ranvik_db* other = ranvik_db_new();
  CHECK(db != NULL && other != NULL);

  /* A new handle has no database yet, which is an invalid argument and not an address that was not
     found. */
  CHECK_ERROR(ranvik_db_lookup(db, 0x01000100u, &record), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_db_open(db, in_folder(path, "missing.dat")), RANVIK_ERROR_NOT_FOUND);
  /* The file, and the system's own reason in its own words. */
  CHECK(contains(ranvik_db_message(db), "missing.dat: "));
  /* The patch exists and can be read but is no database, which has its own error value. These
     failed opens also show that the same handle can still open a good file afterwards. */
  CHECK_ERROR(ranvik_db_open(db, in_folder(path, "20261120-20261220.dif")), RANVIK_ERROR_NOT_A_DATABASE);
  CHECK_ERROR(ranvik_db_open(db, ""), RANVIK_ERROR_INVALID_ARGUMENT);

  /* Two handles, two releases, side by side. */
  CHECK_ERROR(ranvik_db_open(db, in_folder(path, "20261120.dat")), RANVIK_OK);
  /* A successful open clears the message that the failed ones left. */
  CHECK(strcmp(ranvik_db_message(db), "") == 0);
  CHECK_ERROR(ranvik_db_open(other, in_folder(path, "20261220.dat")), RANVIK_OK);
  CHECK(ranvik_db_record_count(db) == 28 && ranvik_db_version(db) == 20261120);
  CHECK(ranvik_db_record_count(other) == 30 && ranvik_db_version(other) == 20261220);

  /* 1.0.1.0 - 1.0.3.255 is one range in November, split in December. */
  CHECK_ERROR(ranvik_db_lookup_text(db, "1.0.2.7", &record), RANVIK_OK);
  CHECK(record.start_ip == 0x01000100u && record.end_ip == 0x010003FFu);
  CHECK_ERROR(ranvik_db_lookup(other, 0x01000207u, &record), RANVIK_OK);
  CHECK(record.start_ip == 0x01000200u && record.end_ip == 0x010003FFu);
  CHECK(record.country != NULL && record.area != NULL);

  /* Text addresses need four parts, each of at most 255. */
  CHECK_ERROR(ranvik_db_lookup_text(db, "1.0.2", &record), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_db_lookup_text(db, "1.0.2.256", &record), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_db_lookup(db, 1, NULL), RANVIK_ERROR_INVALID_ARGUMENT);
  /* Records are numbered from 1, so among 28 records 0 and 29 do not exist and 28 is the last. It
     ends at the highest address. */
  CHECK_ERROR(ranvik_db_record(db, 0, &record), RANVIK_ERROR_NOT_FOUND);
  CHECK_ERROR(ranvik_db_record(db, 29, &record), RANVIK_ERROR_NOT_FOUND);
  CHECK_ERROR(ranvik_db_record(db, 28, &record), RANVIK_OK);
  CHECK(record.end_ip == 0xFFFFFFFFu);
  CHECK(strcmp(ranvik_db_message(db), "") == 0); /* the lookups leave the open's message */

  /* Closing drops the database but keeps the handle, which then answers as it did before its first
     open: no records, and invalid argument for a record. */
  ranvik_db_close(db);
  CHECK(ranvik_db_record_count(db) == 0);
  CHECK_ERROR(ranvik_db_record(db, 1, &record), RANVIK_ERROR_INVALID_ARGUMENT);
  ranvik_db_free(db);
  ranvik_db_free(other);
}

static void settings(void) {
  ranvik_update_report report;
  ranvik_updater* updater = ranvik_updater_new();
  CHECK(updater != NULL);
  /* A report can be asked for before any update and is then all zeros, with no route. */
  CHECK_ERROR(ranvik_updater_report(updater, &report), RANVIK_OK);
  CHECK(report.old_version == 0 && report.new_version == 0 && report.changed == 0 && report.route == RANVIK_ROUTE_NONE &&
        report.bytes_downloaded == 0);
  /* Zero is refused for either timeout, while zero retries are allowed and 11 are too many. */
  CHECK_ERROR(ranvik_updater_set_timeouts(updater, 0, 5), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_updater_set_timeouts(updater, 1000, 0), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_updater_set_timeouts(updater, 1000, 5), RANVIK_OK);
  CHECK_ERROR(ranvik_updater_set_retries(updater, 11), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_updater_set_retries(updater, 0), RANVIK_OK);
  CHECK_ERROR(ranvik_updater_set_progress(updater, NULL, NULL), RANVIK_OK);
  /* The scheme is refused as an argument error, and the message quotes the address so that the
     user sees which one was meant. */
  CHECK_ERROR(ranvik_update(updater, "client.dat", "ftp://127.0.0.1/web"), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK(contains(ranvik_updater_message(updater), "ftp://127.0.0.1/web"));
  CHECK_ERROR(ranvik_update(updater, "", "http://127.0.0.1/web"), RANVIK_ERROR_INVALID_ARGUMENT);
  ranvik_updater_free(updater);
}

/* Each failure leaves the output as it was: here, not there at all. */
static void apply_failures(ranvik_updater* updater) {
  char older[4096], newer[4096], patch[4096], out[4096], damaged[4096], missing[4096];
  long size = 0;
  char* bytes;
  in_folder(older, "20261120.dat");
  in_folder(newer, "20261220.dat");
  in_folder(patch, "20261120-20261220.dif");
  in_folder(out, "failed.dat");
  in_folder(damaged, "damaged.dif");
  /* Removes what an earlier run may have left, which would spoil the last check below. The result
     is ignored because a missing file is just as good. */
  remove(out);

  /* Two digits are no SHA-256, so the argument itself is refused. The 64 digits further down have
     the right form, so there the patch is applied and only the comparison with the result fails. */
  CHECK_ERROR(ranvik_apply_patch(updater, older, patch, out, "00"), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_apply_patch(updater, older, patch, NULL, NULL), RANVIK_ERROR_INVALID_ARGUMENT);
  CHECK_ERROR(ranvik_apply_patch(updater, older, in_folder(missing, "missing.dif"), out, NULL), RANVIK_ERROR_NOT_FOUND);
  CHECK(contains(ranvik_updater_message(updater), "missing.dif"));
  CHECK_ERROR(ranvik_apply_patch(updater, patch, patch, out, NULL), RANVIK_ERROR_NOT_A_DATABASE);
  /* The newer release does not fit a patch that starts from 20261120; the message names the
     version and record count that the patch needs. */
  CHECK_ERROR(ranvik_apply_patch(updater, newer, patch, out, NULL), RANVIK_ERROR_PATCH_MISMATCH);
  CHECK(contains(ranvik_updater_message(updater), "leads from version 20261120 (28 records)"));
  CHECK_ERROR(ranvik_apply_patch(updater, older, patch, out,
                                 "0000000000000000000000000000000000000000000000000000000000000000"),
              RANVIK_ERROR_RESULT_MISMATCH);
  CHECK(contains(ranvik_updater_message(updater), "SHA-256"));

  bytes = read_file(patch, &size);
  CHECK(bytes != NULL && size > 41);
  if (bytes != NULL) {
    bytes[20] ^= 1; /* the country pool offset, under the header CRC */
    CHECK(write_file(damaged, bytes, size));
    CHECK_ERROR(ranvik_apply_patch(updater, older, damaged, out, NULL), RANVIK_ERROR_BAD_PATCH);
    CHECK(contains(ranvik_updater_message(updater), "header CRC mismatch"));
    /* The same XOR a second time restores the byte, so the next case has a good header and damage
       in the stream alone. */
    bytes[20] ^= 1;
    bytes[size - 3] ^= 0x55; /* the stream */
    CHECK(write_file(damaged, bytes, size));
    CHECK_ERROR(ranvik_apply_patch(updater, older, damaged, out, NULL), RANVIK_ERROR_BAD_PATCH);
    free(bytes);
  }
  /* One check serves the failed calls above, because they share this output path. */
  CHECK(!file_exists(out));
}

static void apply(void) {
  char older[4096], newer[4096], patch[4096], out[4096];
  ranvik_updater* updater = ranvik_updater_new();
  CHECK(updater != NULL);
  /* The failures run first on the same updater, so the successful apply below also shows that they
     leave it usable and that success clears the last message. */
  apply_failures(updater);

  in_folder(older, "20261120.dat");
  in_folder(newer, "20261220.dat");
  in_folder(patch, "20261120-20261220.dif");
  in_folder(out, "patched.dat");
  CHECK_ERROR(ranvik_apply_patch(updater, older, patch, out, NULL), RANVIK_OK);
  CHECK(strcmp(ranvik_updater_message(updater), "") == 0);
  CHECK(same_files(out, newer));

  /* The output may be the database itself; a second apply then no longer fits. */
  in_folder(out, "client.dat");
  {
    long size = 0;
    /* Works on a copy, since applying in place would overwrite the example release. */
    char* bytes = read_file(older, &size);
    CHECK(bytes != NULL && write_file(out, bytes, size));
    free(bytes);
  }
  CHECK_ERROR(ranvik_apply_patch(updater, out, patch, out, NULL), RANVIK_OK);
  CHECK(same_files(out, newer));
  CHECK_ERROR(ranvik_apply_patch(updater, out, patch, out, NULL), RANVIK_ERROR_PATCH_MISMATCH);
  /* The refused second apply must leave the database as the first one made it. */
  CHECK(same_files(out, newer));
  ranvik_updater_free(updater);
}

int main(int argc, char** argv) {
  /* The limit of 4000 makes the strcpy below fit and leaves 95 characters of a 4096-byte path for
     the slash and a name; the longest name used here has 21. Exit status 2 tells wrong usage from
     failed checks, which give 1. */
  if (argc != 2 || strlen(argv[1]) > 4000) {
    fprintf(stderr, "usage: client_c_test FOLDER\n");
    return 2;
  }
  strcpy(folder, argv[1]);
  error_names();
  null_handles();
  lookups();
  settings();
  apply();
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
