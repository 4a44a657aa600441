# Bash completion for ranvik: its commands, the commands of the patch and web groups,
# the options of each, and file names for everything else.
_ranvik() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=${COMP_WORDS[COMP_CWORD - 1]}
  local command=${COMP_WORDS[1]}
  local words
  COMPREPLY=()
  case $command in
    patch | web | key) command="$command ${COMP_WORDS[2]}" ;;
  esac
  if [ "$COMP_CWORD" -eq 1 ]; then
    words="build info lookup dump diff patch init key release update web help --help --version"
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = help ]; then
    words="build info lookup dump diff patch init key release update web"
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = patch ]; then
    words="info dump payload apply verify --help"
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = web ]; then
    words="check push withdraw --help"
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = key ]; then
    words="generate --help"
  elif [ "$command" = build ] && [ "$previous" = --date-form ]; then
    words="written compact"
  elif [ "$command" = build ] && { [ "$previous" = --date ] || [ "$previous" = --fill-gaps ]; }; then
    return 0  # a date, YYYY-MM-DD, or a location
  elif [ "$command" = "web push" ] && [ "$previous" = --check-url ]; then
    return 0  # a URL
  elif [[ $current == -* ]]; then
    # The options of each command, as its usage line gives them.
    case $command in
      build) words="--date --date-form --fill-gaps -f --force -q" ;;
      info | lookup | "patch info" | "patch dump") words="--json" ;;
      diff) words="--csv --json --exit-code -q --quiet" ;;
      "patch apply") words="-f --force -q" ;;
      "patch verify") words="-q --quiet" ;;
      "patch payload") words="-f --force" ;;
      update) words="--key --allow-older --max-age --timeout --max-time --retries --check --no-wait -f --force -q --quiet --json" ;;
      "key generate") words="-f --force" ;;
      "web check") words="--repair --wait -q --quiet --json" ;;
      release) words="--wait --dry-run --json" ;;
      init) words="-f --force -q --quiet" ;;
      "web push") words="--rclone --check-url -f --force" ;;
    esac
    words="$words --help"
  else
    return 0  # a file: bash's own completion
  fi
  mapfile -t COMPREPLY < <(compgen -W "$words" -- "$current")
}
complete -o default -F _ranvik ranvik
