#!/bin/sh
# Prints the commands of the README's code block that follows the line
# "<!-- checked in CI: NAME -->", so that CI runs them as a reader would.
#   .ci/readme_command.sh NAME
set -e
commands=$(awk -v marker="<!-- checked in CI: $1 -->" '
  $0 == marker { found = 1; next }
  found && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }
' "$(dirname "$0")/../README.md")
if [ -z "$commands" ]; then
  echo "readme_command: no block \"$1\" in README.md" >&2
  exit 1
fi
printf '%s\n' "$commands"
