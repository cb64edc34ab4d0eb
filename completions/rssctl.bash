# bash completion for rssctl                                -*- shell-script -*-
# Needs nothing of the bash-completion package.

# The stored addresses that begin with $1, quoted for the command line.
# They are matched here rather than with compgen -W, which would expand
# what an address holds ($, backquotes) as shell words.
_rssctl_addresses()
{
    local program=$1 begun=${2//\\/} address
    while IFS= read -r address; do
        [[ $address == "$begun"* ]] && COMPREPLY+=("$(printf '%q' "$address")")
    done < <("$program" list --addresses 2>/dev/null)
    # bash replaces only what follows the word's last colon.
    if [[ $begun == *:* ]]; then
        local before=${begun%"${begun##*:}"} i
        for i in "${!COMPREPLY[@]}"; do
            COMPREPLY[i]=${COMPREPLY[i]#"$before"}
        done
    fi
}

_rssctl_commands='add remove import export list articles show open read unread refresh schedule help'

_rssctl()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    # bash splits an address at its colons: the whole word is what stands
    # before the cursor.
    if [[ -n ${COMP_LINE-} ]]; then
        local before=${COMP_LINE:0:COMP_POINT}
        cur=${before##*[[:space:]]}
    fi

    # The rssctl being completed, when it is named by a path; else the PATH's.
    local program=${COMP_WORDS[0]}
    [[ $program == */* && -x $program ]] || program=rssctl

    if ((COMP_CWORD == 1)); then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--help' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$_rssctl_commands" -- "$cur"))
        fi
        return
    fi

    local command=${COMP_WORDS[1]} options=''
    case $command in
        add) options='--all --no-fetch' ;;
        list) options='--json' ;;
        articles) options='--unread --json' ;;
        read) options='--all' ;;
        refresh) options='--force' ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    case $command in
        remove | read | unread | articles | refresh)
            _rssctl_addresses "$program" "$cur"
            ;;
        help)
            ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W "$_rssctl_commands" -- "$cur"))
            ;;
        import | export)
            ((COMP_CWORD == 2)) || return
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -f -- "$cur"))
            ;;
        schedule)
            if ((COMP_CWORD == 2)); then
                COMPREPLY=($(compgen -W 'on off status' -- "$cur"))
            elif ((COMP_CWORD == 3)) && [[ ${COMP_WORDS[2]} == on ]]; then
                COMPREPLY=($(compgen -W '5min 10min 15min 20min 30min 1h 2h 3h 4h 6h 8h 12h 24h' -- "$cur"))
            fi
            ;;
    esac
}

complete -F _rssctl rssctl
