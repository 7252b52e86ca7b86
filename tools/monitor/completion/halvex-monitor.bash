# bash completion for halvex-monitor. The options come from the monitor's own
# --help, and so does the kind of value each takes (the word --help shows
# after it): file names for FILE, PATH and NAME.json, the choices of a|b,
# nothing for a number or an address.
_halvex_monitor() {
  local cur=${COMP_WORDS[COMP_CWORD]} option="" help value="" joined=""
  # bash splits "--scene=FILE" at the '=' into three words.
  if [[ $cur == = ]]; then
    cur="" option=${COMP_WORDS[COMP_CWORD - 1]} joined=yes
  elif ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]} joined=yes
  elif ((COMP_CWORD > 0)); then
    option=${COMP_WORDS[COMP_CWORD - 1]}
  fi
  COMPREPLY=()
  help=$("${COMP_WORDS[0]}" --help 2>/dev/null) || return 0
  if [[ $option =~ ^--[a-z][a-z-]*$ ]]; then
    # The value's word ends the line when the option's text is long.
    value=$(sed -n "s/^  $option \([^ ][^ ]*\)\( .*\)\{0,1\}\$/\1/p" <<<"$help" | head -n 1)
  fi
  # --print-env takes its shell only after '=': "for SHELL sh, powershell or cmd".
  if [[ $option == --print-env && -n $joined ]]; then
    value=$(tr '\n' ' ' <<<"$help" | sed -n 's/.* for SHELL \([a-z, ]*\) (default.*/\1/p')
    value=${value//, /|} value=${value// or /|}
  fi
  case $value in
    "") ;;
    FILE | PATH | *.json)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    *"|"*)
      mapfile -t COMPREPLY < <(compgen -W "${value//|/ }" -- "$cur")
      return 0
      ;;
    *) return 0 ;;
  esac
  if [[ -z $cur || $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)" -- "$cur")
  fi
  return 0
}
complete -F _halvex_monitor halvex-monitor
