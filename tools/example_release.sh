#!/bin/sh
# One whole example release with programs that exist already:
#   tools/example_release.sh RANVIK PROGRAM_FOLDER WORK
# builds two example releases from examples/ with the ranvik tool RANVIK into
# WORK/releases, drops the first and then the second onto the Dropshelf in
# PROGRAM_FOLDER (Difforge beside it), waits for the patch, shows what was
# published, plays the client that applies it, and serves web/ with nginx on
# 127.0.0.1 for clients that take the first release to the newest with
# ranvik update.
set -e
if [ $# -ne 3 ]; then
  echo "usage: tools/example_release.sh RANVIK PROGRAM_FOLDER WORK" >&2
  exit 2
fi
RANVIK=$1
PROGRAM=$2
WORK=$3
EXAMPLES=$(cd "$(dirname "$0")/../examples" && pwd)
RELEASES="$WORK/releases"
mkdir -p "$RELEASES"

step() { printf '\n== %s\n' "$*"; }

# Dropshelf answers with one message and ends with its result, 1 once shown.
# Without a display the message is a line on the terminal, not a dialog.
drop() {
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM/Dropshelf" "$1" || status=$?
  if [ "$status" -ne 1 ]; then
    echo "example release: Dropshelf ended with $status" >&2
    exit 1
  fi
}

step "Two example releases from examples/"
"$RANVIK" build "$EXAMPLES"/release-2026-11.csv "$RELEASES/2026-11.dat" --date 2026-11-20
"$RANVIK" build "$EXAMPLES"/release-2026-12.csv "$RELEASES/2026-12.dat" --date 2026-12-20
"$RANVIK" info "$RELEASES/2026-12.dat"

step "Drop the first release onto Dropshelf"
drop "$RELEASES/2026-11.dat"

step "Drop the second release onto Dropshelf: it starts Difforge for the first"
drop "$RELEASES/2026-12.dat"
PATCH="$PROGRAM/web/20261220/20261120-20261220.dif"
waited=0
while [ ! -f "$PATCH" ]; do
  if [ "$waited" -ge 300 ]; then
    echo "example release: no patch after 30 seconds: $PATCH" >&2
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done

step "The program folder: archives, version list and the published web/ folder"
(cd "$PROGRAM" && find dat web versions.ini -type f | sort | while read -r file; do
  printf '%8d bytes  %s\n' "$(wc -c < "$file")" "$file"
done)
echo "web/versions.txt:"
cat "$PROGRAM/web/versions.txt"

step "ranvik web check: the web/ folder against the releases in dat/, before it is uploaded"
"$RANVIK" web check "$PROGRAM"

step "ranvik patch info $(basename "$PATCH")"
"$RANVIK" patch info "$PATCH"
"$RANVIK" patch dump "$PATCH"

step "The client: apply the patch to the first release"
"$RANVIK" patch apply "$RELEASES/2026-11.dat" "$PATCH" "$WORK/client.dat"
ADDRESSES="1.0.1.7 1.0.2.9 1.0.20.1 1.0.200.1 8.8.8.8 202.96.100.1 255.255.255.255"
# shellcheck disable=SC2086
"$RANVIK" lookup "$WORK/client.dat" $ADDRESSES > "$WORK/client-lookups.txt"
# shellcheck disable=SC2086
"$RANVIK" lookup "$RELEASES/2026-12.dat" $ADDRESSES > "$WORK/release-lookups.txt"
cat "$WORK/client-lookups.txt"
"$RANVIK" dump "$WORK/client.dat" > "$WORK/client.csv"
"$RANVIK" dump "$RELEASES/2026-12.dat" > "$WORK/release.csv"
if cmp -s "$WORK/client-lookups.txt" "$WORK/release-lookups.txt" && cmp -s "$WORK/client.csv" "$WORK/release.csv"; then
  echo "The lookups, and every record, agree with the second release."
else
  echo "example release: the patched database differs from the second release" >&2
  exit 1
fi
"$RANVIK" patch verify "$RELEASES/2026-11.dat" "$RELEASES/2026-12.dat" "$PATCH"

step "The client over HTTP: nginx serves web/ on 127.0.0.1, ranvik update takes the first release to the newest"
NGINX_WORK="$WORK/nginx"
mkdir -p "$NGINX_WORK"
NGINX=""
stop_nginx() { [ -n "$NGINX" ] && kill "$NGINX" 2>/dev/null && wait "$NGINX" 2>/dev/null; NGINX=""; }
trap stop_nginx EXIT
# A port that nothing holds: nginx ends at once when its port is taken, so
# another one is tried then.
port=$((20000 + $$ % 20000))
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  port=$((port + attempt))
  cat > "$NGINX_WORK/nginx.conf" <<CONF
daemon off;
master_process off;
pid "$NGINX_WORK/nginx.pid";
error_log "$NGINX_WORK/error.log";
events { worker_connections 64; }
http {
  access_log "$NGINX_WORK/access.log";
  client_body_temp_path "$NGINX_WORK/client_body";
  proxy_temp_path "$NGINX_WORK/proxy";
  fastcgi_temp_path "$NGINX_WORK/fastcgi";
  uwsgi_temp_path "$NGINX_WORK/uwsgi";
  scgi_temp_path "$NGINX_WORK/scgi";
  types { text/plain txt; }
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port;
    root "$PROGRAM/web";
  }
}
CONF
  rm -f "$NGINX_WORK/nginx.pid"
  /usr/sbin/nginx -p "$NGINX_WORK" -c "$NGINX_WORK/nginx.conf" -e "$NGINX_WORK/error.log" &
  NGINX=$!
  waited=0
  while [ ! -s "$NGINX_WORK/nginx.pid" ] && kill -0 "$NGINX" 2>/dev/null && [ "$waited" -lt 50 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  [ -s "$NGINX_WORK/nginx.pid" ] && break
  stop_nginx
done
if [ -z "$NGINX" ]; then
  echo "example release: nginx did not start:" >&2
  cat "$NGINX_WORK/error.log" >&2
  exit 1
fi
BASE_URL="http://127.0.0.1:$port"
cp "$RELEASES/2026-11.dat" "$WORK/updated.dat"
echo "\$ ranvik update updated.dat $BASE_URL"
"$RANVIK" update "$WORK/updated.dat" "$BASE_URL"
echo "\$ ranvik update updated.dat $BASE_URL   # once more: nothing to do"
"$RANVIK" update "$WORK/updated.dat" "$BASE_URL"
rm -f "$WORK/new-client.dat"
echo "\$ ranvik update new-client.dat $BASE_URL   # a client without a database"
"$RANVIK" update "$WORK/new-client.dat" "$BASE_URL"
stop_nginx
if cmp -s "$WORK/updated.dat" "$RELEASES/2026-12.dat" && cmp -s "$WORK/new-client.dat" "$RELEASES/2026-12.dat"; then
  echo "Both clients hold the second release, byte for byte."
else
  echo "example release: an updated database differs from the second release" >&2
  exit 1
fi
