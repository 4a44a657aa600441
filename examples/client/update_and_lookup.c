/*
 * An example client of the Ranvik client library: it brings a local database
 * up to date from a publisher and looks addresses up in it.
 *
 *   update_and_lookup DB BASE_URL [ADDRESS...]
 *
 * BASE_URL is where the publisher serves its web/ folder, so that
 * BASE_URL/versions.txt is the published version list. DB is created from
 * the full release when it does not exist. Each ADDRESS (dotted IPv4) is
 * printed with its range and its country and area texts, which are GBK
 * bytes as the database holds them. Exit status 0 when every step succeeded,
 * 1 otherwise, 2 on a usage error.
 */
#include <stdio.h>

#include <ranvik/client.h>

static const char* route_name(int32_t route) {
  static const char* const kNames[] = {"no download", "direct patch", "chain of patches", "full release"};
  return route >= RANVIK_ROUTE_NONE && route <= RANVIK_ROUTE_FULL ? kNames[route] : "route";
}

static void print_address(uint32_t address) {
  printf("%u.%u.%u.%u", (unsigned)(address >> 24), (unsigned)(address >> 16 & 0xff),
         (unsigned)(address >> 8 & 0xff), (unsigned)(address & 0xff));
}

/* Takes the database at `db_path` to the newest release and says how. */
static int update(const char* db_path, const char* base_url) {
  ranvik_updater* updater = ranvik_updater_new();
  if (updater == NULL) {
    fprintf(stderr, "update_and_lookup: out of memory\n");
    return 1;
  }
  int32_t error = ranvik_update(updater, db_path, base_url);
  ranvik_update_report report;
  ranvik_updater_report(updater, &report);
  if (error != RANVIK_OK) {
    fprintf(stderr, "update_and_lookup: update failed (%s): %s\n", ranvik_error_name(error),
            ranvik_updater_message(updater));
  } else if (report.changed) {
    printf("%s: updated from %u to %u by the %s, %llu bytes downloaded\n", db_path, (unsigned)report.old_version,
           (unsigned)report.new_version, route_name(report.route), (unsigned long long)report.bytes_downloaded);
  } else {
    printf("%s: release %u is the newest\n", db_path, (unsigned)report.new_version);
  }
  ranvik_updater_free(updater);
  return error == RANVIK_OK ? 0 : 1;
}

/* Prints the record of each address text, or why there is none. */
static int look_up(const char* db_path, char** addresses, int count) {
  ranvik_db* db = ranvik_db_new();
  if (db == NULL) {
    fprintf(stderr, "update_and_lookup: out of memory\n");
    return 1;
  }
  int32_t error = ranvik_db_open(db, db_path);
  if (error != RANVIK_OK) {
    fprintf(stderr, "update_and_lookup: %s (%s)\n", ranvik_db_message(db), ranvik_error_name(error));
    ranvik_db_free(db);
    return 1;
  }
  int status = 0;
  for (int i = 0; i < count; i++) {
    ranvik_record record;
    error = ranvik_db_lookup_text(db, addresses[i], &record);
    if (error != RANVIK_OK) {
      fprintf(stderr, "update_and_lookup: %s: %s\n", addresses[i], ranvik_error_name(error));
      status = 1;
      continue;
    }
    printf("%s\t", addresses[i]);
    print_address(record.start_ip);
    printf("-");
    print_address(record.end_ip);
    printf("\t%s\t%s\n", record.country, record.area);
  }
  ranvik_db_free(db);
  return status;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: update_and_lookup DB BASE_URL [ADDRESS...]\n");
    return 2;
  }
  if (update(argv[1], argv[2]) != 0) return 1;
  return look_up(argv[1], argv + 3, argc - 3);
}
