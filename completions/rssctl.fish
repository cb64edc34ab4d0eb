# fish completion for rssctl.

set -l rssctl_topics add remove import export list articles show open read unread refresh schedule
set -l rssctl_commands $rssctl_topics help

# The stored addresses, from the rssctl being completed when it is named by a path.
function __rssctl_addresses
    set -l program (commandline -opc)[1]
    string match -q -- '*/*' $program; and test -x $program; or set program rssctl
    command -q $program; or return
    command $program list --addresses 2>/dev/null
end

complete -c rssctl -f
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -s h -l help -d 'Show the usage text'

complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a add -d "Subscribe to feeds, or to a site's feed"
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a remove -d 'Unsubscribe, with the articles'
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a import -d 'Subscribe from an OPML file'
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a export -d 'Print the feeds as OPML 2.0'
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a list -d 'Show the feeds'
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a articles -d 'Show the articles of the feeds'
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a show -d 'Print an article as text'
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a open -d 'Open an article in the browser and mark it read'
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a read -d 'Mark articles read'
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a unread -d 'Mark articles unread'
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a refresh -d 'Run the refresh agent, showing its progress'
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a schedule -d 'Refresh on a timer, without the window'
complete -c rssctl -n "not __fish_seen_subcommand_from $rssctl_commands" -a help -d 'Show the usage text'

complete -c rssctl -n '__fish_seen_subcommand_from add' -l all -d 'Subscribe to every feed a page announces'
complete -c rssctl -n '__fish_seen_subcommand_from add' -l no-fetch -d 'Store the addresses unchecked'
complete -c rssctl -n '__fish_seen_subcommand_from import export' -F
complete -c rssctl -n '__fish_seen_subcommand_from list' -l json -d 'Print JSON'
complete -c rssctl -n '__fish_seen_subcommand_from articles' -l unread -d 'Leave out the articles read'
complete -c rssctl -n '__fish_seen_subcommand_from articles' -l json -d 'Print JSON'
complete -c rssctl -n '__fish_seen_subcommand_from read' -l all -d 'Mark the articles of every feed read'
complete -c rssctl -n '__fish_seen_subcommand_from refresh' -l force -d 'Fetch the feeds that wait too'
complete -c rssctl -n '__fish_seen_subcommand_from remove read unread articles refresh' -a '(__rssctl_addresses)' -d 'Stored feed'
complete -c rssctl -n "__fish_seen_subcommand_from help; and not __fish_seen_subcommand_from $rssctl_topics" -a "$rssctl_topics"

complete -c rssctl -n '__fish_seen_subcommand_from schedule; and not __fish_seen_subcommand_from on off status' -a 'on off status'
complete -c rssctl -n '__fish_seen_subcommand_from schedule; and __fish_seen_subcommand_from on' -a '5min 10min 15min 20min 30min 1h 2h 3h 4h 6h 8h 12h 24h' -d Interval
