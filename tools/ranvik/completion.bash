# Bash completion for ranvik: its commands, the commands of the patch and web groups,
# the options of each, and file names for everything else.
_ranvik() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=${COMP_WORDS[COMP_CWORD - 1]}
  local words
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    words="build info lookup dump diff patch update web key --help --version"
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = patch ]; then
    words="info dump payload apply verify --help"
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = web ]; then
    words="check --help"
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = key ]; then
    words="generate --help"
  elif [ "${COMP_WORDS[1]}" = build ] && [ "$previous" = --date-form ]; then
    words="written compact"
  elif [ "${COMP_WORDS[1]}" = build ] && [ "$previous" = --date ]; then
    return 0  # a date, YYYY-MM-DD
  elif [ "${COMP_WORDS[1]}" = build ] && [[ $current == -* ]]; then
    words="--date --date-form --help"
  elif [ "${COMP_WORDS[1]}" = update ] && [[ $current == -* ]]; then
    words="--key --allow-older --max-age --timeout --retries --json --help"
  elif [[ $current == -* ]]; then
    words="--help"
  else
    return 0  # a file: bash's own completion
  fi
  mapfile -t COMPREPLY < <(compgen -W "$words" -- "$current")
}
complete -o default -F _ranvik ranvik
