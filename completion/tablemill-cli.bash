# bash completion for tablemill-cli: commands, options, profile fields and the table names of a
# database (read with "tablemill-cli list"). The lists below must match --help; a test checks.

_tablemill_cli_commands="profile test list send delete rename"
_tablemill_cli_options_all="--help --version --verbose -v --quiet -q"
_tablemill_cli_options_connecting="--one --two --defaults-file --password-stdin --compress"
_tablemill_cli_options_reporting="--json"
_tablemill_cli_options_send="--all --overwrite --yes -y --no -n --sync --fresh --verify --structure --routines --events --definer --as --where --writers --jobs --dry-run"
_tablemill_cli_profile_fields="server user password database port socket ssl-mode ssl-ca ssh ssh-key ssh-password ssh-passphrase compress"

# The options of one command.
_tablemill_cli_options() {
    local options="$_tablemill_cli_options_all"
    case $1 in
        profile) ;;
        test | list) options+=" $_tablemill_cli_options_connecting $_tablemill_cli_options_reporting" ;;
        send) options+=" $_tablemill_cli_options_connecting $_tablemill_cli_options_reporting $_tablemill_cli_options_send" ;;
        delete | rename) options+=" $_tablemill_cli_options_connecting" ;;
        *) options+=" $_tablemill_cli_options_connecting $_tablemill_cli_options_reporting $_tablemill_cli_options_send" ;;
    esac
    echo "$options"
}

_tablemill_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command="" side="" arguments=0 i word
    local -a connection=()
    local passwords=${MYSQL_PWD+yes}
    # Read the words before the cursor: the command, the side, the connection options.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --one | --two | --defaults-file)
                connection+=("$word" "${COMP_WORDS[i + 1]}")
                [[ $word == --defaults-file ]] && passwords=yes
                ((i++)) ;;
            --one=* | --two=* | --defaults-file=*)
                connection+=("$word")
                [[ $word == --defaults-file=* ]] && passwords=yes ;;
            --overwrite | --structure | --definer | --as | --where | --writers | --jobs) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then command=$word
                elif [[ -z $side ]]; then side=$word
                else ((arguments++)); fi ;;
        esac
    done

    case $prev in
        --overwrite) COMPREPLY=($(compgen -W "ask yes no" -- "$cur")); return ;;
        --structure) COMPREPLY=($(compgen -W "columns full" -- "$cur")); return ;;
        --definer) COMPREPLY=($(compgen -W "keep current" -- "$cur")); return ;;
        --as | --where | --writers | --jobs) return ;;
        --defaults-file) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --one | --two) return ;;
    esac
    case $cur in
        --overwrite=*) COMPREPLY=($(compgen -W "ask yes no" -- "${cur#*=}")); return ;;
        --structure=*) COMPREPLY=($(compgen -W "columns full" -- "${cur#*=}")); return ;;
        --definer=*) COMPREPLY=($(compgen -W "keep current" -- "${cur#*=}")); return ;;
        --events=*) COMPREPLY=($(compgen -W "enabled" -- "${cur#*=}")); return ;;
        --defaults-file=*) COMPREPLY=($(compgen -f -- "${cur#*=}")); return ;;
        -*) COMPREPLY=($(compgen -W "$(_tablemill_cli_options "$command")" -- "$cur")); return ;;
    esac
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$_tablemill_cli_commands" -- "$cur"))
    elif [[ -z $side ]]; then
        COMPREPLY=($(compgen -W "1 2" -- "$cur"))
    elif [[ $command == profile ]]; then
        case $cur in
            ssl-mode=*) COMPREPLY=($(compgen -W "PREFERRED REQUIRED VERIFY_CA VERIFY_IDENTITY" -- "${cur#*=}")) ;;
            compress=*) COMPREPLY=($(compgen -W "1 0" -- "${cur#*=}")) ;;
            ssl-ca=* | socket=* | ssh-key=*) COMPREPLY=($(compgen -f -- "${cur#*=}")) ;;
            *) compopt -o nospace 2>/dev/null
               COMPREPLY=($(compgen -S = -W "$_tablemill_cli_profile_fields" -- "$cur")) ;;
        esac
    elif [[ $command == send || $command == delete || ($command == rename && $arguments -eq 0) ]]; then
        # A connection named on the line needs its password without asking for it here.
        [[ ${#connection[@]} -gt 0 && -z $passwords ]] && return
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$(tablemill-cli "${connection[@]}" list "$side" 2>/dev/null </dev/null)" -- "$cur"))
    fi
}

complete -F _tablemill_cli tablemill-cli
