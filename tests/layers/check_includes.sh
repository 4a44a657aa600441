#!/bin/sh
# Each folder of the source tree includes headers of its own folder and of
# the folders below it, never of a folder beside or above it. The table is
# the architecture: one folder a line, then the folders whose headers it may
# include ("ranvik" is include/ranvik, the public header, and the generated
# version header). Prints every include that breaks it and exits 1.
cd "$(dirname "$0")/../.."
violations=$(
  while read -r folder allowed; do
    grep -rn --include='*.cc' --include='*.h' --include='*.c' '^#include "[a-z_]*/' "$folder" |
      grep -v -E "#include \"($(echo "$allowed" | tr ' ' '|'))/" |
      sed "s|\$|   <- $folder may include only: $allowed|"
  done <<TABLE
platform         platform ranvik
database         platform database
format           platform database format
generator        platform database format generator
publisher        platform database format publisher
client           platform database format client ranvik
tools/web_check  platform database format publisher client tools/web_check
tools/web_push   platform database format publisher client tools/web_check tools/web_push
tools/ranvik     platform database format publisher client ranvik tools/ranvik tools/web_check tools/web_push
TABLE
)
if [ -n "$violations" ]; then
  echo "$violations"
  exit 1
fi
echo "every folder includes only the folders below it"
