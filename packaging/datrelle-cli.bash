# Bash completion of datrelle-cli.                          -*- shell-script -*-
#
# Installed to /usr/share/bash-completion/completions/datrelle-cli, from
# where bash-completion loads it on the first Tab after "datrelle-cli", so
# its helpers (_init_completion, _filedir) are there when this runs.
#
# A new command is a word in _datrelle_cli_commands and one entry in each
# of the two case statements below: its options, and what its operands are.

_datrelle_cli_commands="list set shift undo info cameras dates"

# The options of a command.
_datrelle_cli_options()
{
    case $1 in
        list) echo "--all --depth --camera --help --why --media --video-time" ;;
        set) echo "--media --video-time --all --date --step --from-name --from-json --tz --mtime --dry-run --exif-only --depth --camera --hard-links --help" ;;
        shift) echo "--media --video-time --all --by --ref --to --sync --from-zone --to-zone --tz --mtime --dry-run --exif-only --depth --camera --hard-links --help" ;;
        undo) echo "--list --camera --media --help" ;;
        info) echo "--all --lang --media --video-time --help" ;;
        cameras) echo "--all --depth --help --media --video-time" ;;
        dates) echo "--all --media --video-time --help" ;;
    esac
}

# Completes an operand of a command.
_datrelle_cli_operand()
{
    case $1 in
        list | cameras) _filedir -d ;; # one folder
        set | shift) _filedir '@(jpg|jpeg|mp4|mov|m4v|3gp|thm|dng|cr2|cr3|nef|nrw|arw|sr2|srf|pef|orf|rw2|raf|tif|tiff|heic|heif|hif|avif|png|webp|JPG|JPEG|MP4|MOV|M4V|3GP|THM|DNG|CR2|CR3|NEF|NRW|ARW|SR2|SRF|PEF|ORF|RW2|RAF|TIF|TIFF|HEIC|HEIF|HIF|AVIF|PNG|WEBP)' ;; # photos, videos and folders
        info) _filedir '@(jpg|jpeg|mp4|mov|m4v|3gp|JPG|JPEG|MP4|MOV|M4V|3GP)' ;;
        dates) _filedir '@(jpg|jpeg|mp4|mov|m4v|3gp|thm|dng|cr2|cr3|nef|nrw|arw|sr2|srf|pef|orf|rw2|raf|tif|tiff|heic|heif|hif|avif|png|webp|JPG|JPEG|MP4|MOV|M4V|3GP|THM|DNG|CR2|CR3|NEF|NRW|ARW|SR2|SRF|PEF|ORF|RW2|RAF|TIF|TIFF|HEIC|HEIF|HIF|AVIF|PNG|WEBP)' ;;
        undo) # the batches the journal keeps
            mapfile -t COMPREPLY < <(compgen -W "$(datrelle-cli undo --list 2>/dev/null | cut -f1)" -- "$cur") ;;
    esac
}

_datrelle_cli()
{
    local cur prev words cword split
    # "=" and ":" stay inside words: "--depth=3", "2024:05:06".
    _init_completion -s -n : || return

    if ((cword == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$_datrelle_cli_commands --help --version" -- "$cur")
        return
    fi
    local command=${words[1]}
    local options
    options=" $(_datrelle_cli_options "$command") "

    # The value of an option of this command.
    if [[ $options == *" $prev "* ]]; then
        case $prev in
            --depth)
                mapfile -t COMPREPLY < <(compgen -W "$(seq 1 20)" -- "$cur")
                return
                ;;
            --date | --to)
                # Offers the present moment in the one accepted form, quoted.
                [[ -z $cur ]] && COMPREPLY=("\"$(date '+%Y:%m:%d %H:%M:%S')\"")
                return
                ;;
            --lang)
                mapfile -t COMPREPLY < <(compgen -W "ja en" -- "$cur")
                return
                ;;
            --mtime)
                mapfile -t COMPREPLY < <(compgen -W "now keep photo" -- "$cur")
                return
                ;;
            --tz | --from-zone | --to-zone)
                # The zone names of the system's database (as the folder
                # names them), and for --tz this machine's present offset
                # from UTC.
                local zones=/usr/share/zoneinfo
                if [[ -z $cur && $prev == --tz ]]; then
                    COMPREPLY=("$(date '+%:z')")
                elif [[ -d $zones ]]; then
                    mapfile -t COMPREPLY < <(cd "$zones" && compgen -f -- "$cur" |
                        while read -r z; do
                            [[ -d $z ]] && echo "$z/" || { [[ $z == *.* || $z == posix* || $z == right* ]] || echo "$z"; }
                        done)
                    # A folder of zones goes on with its zones.
                    [[ ${COMPREPLY[*]} == */* && ${#COMPREPLY[@]} -ge 1 && ${COMPREPLY[0]} == */ ]] &&
                        compopt -o nospace 2>/dev/null
                fi
                return
                ;;
            --by | --step | --camera)
                # A number or a name of the user's own (cameras lists the
                # names): nothing to offer.
                return
                ;;
            --ref | --sync)
                # A reference photo (--sync: the first of two; the second is
                # offered as any photo operand is).
                _filedir '@(jpg|jpeg)'
                return
                ;;
        esac
    fi
    $split && return

    # Options until "--"; after it, operands only.
    local i
    for ((i = 2; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && options=""
    done
    if [[ -n $options && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options --" -- "$cur")
        return
    fi
    _datrelle_cli_operand "$command"
} &&
    complete -F _datrelle_cli datrelle-cli

# ex: filetype=sh
