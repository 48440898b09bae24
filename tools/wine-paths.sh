# Sourced by the scripts that hand Linux paths to Windows programs under Wine (POSIX sh).

# A Linux path as Wine sees it, through its Z: drive: /a/b -> Z:\a\b
windows_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
