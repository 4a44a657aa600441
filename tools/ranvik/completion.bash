# Bash completion for ranvik: its commands, the commands of the patch and web groups,
# the options of each, and file names for everything else.
_ranvik() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=${COMP_WORDS[COMP_CWORD - 1]}
  local command=${COMP_WORDS[1]}
  local words
  COMPREPLY=()
  case $command in
    patch | web) command="$command ${COMP_WORDS[2]}" ;;
  esac
  if [ "$COMP_CWORD" -eq 1 ]; then
    words="build info lookup dump diff patch update web help --help --version"
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = help ]; then
    words="build info lookup dump diff patch update web"
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = patch ]; then
    words="info dump payload apply verify --help"
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = web ]; then
    words="check --help"
  elif [ "$command" = build ] && [ "$previous" = --date-form ]; then
    words="written compact"
  elif [ "$command" = build ] && { [ "$previous" = --date ] || [ "$previous" = --fill-gaps ]; }; then
    return 0  # a date, YYYY-MM-DD, or a location
  elif [[ $current == -* ]]; then
    # The options of each command, as its usage line gives them.
    case $command in
      build) words="--date --date-form --fill-gaps -f --force -q" ;;
      info | lookup | "patch info" | "patch dump") words="--json" ;;
      diff) words="--csv --json --exit-code -q --quiet" ;;
      "patch apply") words="-f --force -q" ;;
      "patch verify") words="-q --quiet" ;;
      "patch payload") words="-f --force" ;;
      update) words="--timeout --retries --check --no-wait -f --force -q --quiet --json" ;;
      "web check") words="--repair -q --quiet --json" ;;
    esac
    words="$words --help"
  else
    return 0  # a file: bash's own completion
  fi
  mapfile -t COMPREPLY < <(compgen -W "$words" -- "$current")
}
complete -o default -F _ranvik ranvik
