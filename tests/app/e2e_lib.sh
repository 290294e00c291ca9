# Shared helpers for the end-to-end tests that drive real game windows under
# one X display with xdotool. Source it; it sets $work to a scratch folder
# (where the games are recorded too) and kills every process started with
# `start` when the script ends.
set -u
work=$(mktemp -d)
pids=()
# The games the players record, their settings and logs go to the scratch
# folder, not the user's.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"

cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# start NAME COMMAND...: runs COMMAND in the background with its output in $work/NAME.log.
start() {
    local name=$1
    shift
    "$@" >"$work/$name.log" 2>&1 &
    pids+=($!)
}

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do
        echo "--- $(basename "$log")"
        grep -v '^GL_\|^sc \|time remaining\|change turn\|^SERVER\|sending\|^% ' "$log" | tail -25
    done
    exit 1
}

# wait_for CONDITION TENTHS: waits up to TENTHS tenths of a second for CONDITION.
wait_for() {
    for _ in $(seq 1 "$2"); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

# The game sets no process id on its window, so windows are told apart by the
# order in which they appear: `new_window` waits for one that is not in
# $known_windows and leaves it in $window (not printed: a command substitution
# would lose the list of known windows).
known_windows=""
window=""
new_window() {
    window=""
    for _ in $(seq 1 150); do
        window=$(xdotool search --name '^chess$' 2>/dev/null | sort | while read -r id; do
            case " $known_windows " in *" $id "*) ;; *) echo "$id" ;; esac
        done | head -1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || return 1
    known_windows="$known_windows $window"
}

# Window pixel (x y, origin top left) of the centre of square ROW COL, HEIGHT
# above the board (default 0), in a 640 x 480 window with the start-up camera,
# turned half round for the black side when TURNED is 1.
square_xy() {
    awk -v r="$1" -v c="$2" -v turned="$3" -v h="${4:-0}" 'BEGIN {
        pi = atan2(0, -1)
        x = (c + 0.5) * 0.25 - 1; z = (r + 0.5) * 0.25 - 1
        if (turned) { x = -x; z = -z }
        a = 40 * pi / 180
        y1 = h * cos(a) - z * sin(a); z1 = h * sin(a) + z * cos(a) - 2.5
        f = 1 / (sin(25 * pi / 180) / cos(25 * pi / 180))
        nx = f / (640 / 480) * x / -z1; ny = f * y1 / -z1
        printf "%d %d\n", (nx + 1) / 2 * 640, 480 - (ny + 1) / 2 * 480
    }'
}

# click_square WINDOW ROW COL TURNED
click_square() {
    local xy
    xy=$(square_xy "$2" "$3" "$4")
    xdotool mousemove --window "$1" ${xy} click 1 2>/dev/null
}

# brightness WINDOW ROW COL TURNED HEIGHT: red + green + blue of the pixel
# showing that point.
brightness() {
    local xy
    xy=$(square_xy "$2" "$3" "$4" "$5")
    set -- "$1" $xy
    import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
        awk -F'[(),]' '/^0,0:/ { print int($3) + int($4) + int($5); exit }'
}

count() { grep -c "$2" "$work/$1.log"; }

# seat_side_by_side FIRST FIRST_WINDOW SECOND SECOND_WINDOW: puts the second
# window beside the first (needs a screen 1280 wide), waits until both players
# (by their log names) have joined and the black player's view has turned, and
# sets white_log, white_window, black_log and black_window from the side the
# server gave the first.
seat_side_by_side() {
    xdotool windowmove "$4" 640 0 2>/dev/null
    wait_for "[ \"\$(count $1 'Connection established')\" -ge 1 ] && [ \"\$(count $3 'Connection established')\" -ge 1 ]" 200 ||
        fail "the two players did not join"
    sleep 1.5  # the black player's view turns half round
    if grep -q "Connection established: team:white" "$work/$1.log"; then
        white_log=$1 white_window=$2 black_log=$3 black_window=$4
    else
        white_log=$3 white_window=$4 black_log=$1 black_window=$2
    fi
}

# click_move LOG WINDOW TURNED FROM_ROW FROM_COL TO_ROW TO_COL: selects the
# piece, waits for its destinations to arrive and clicks the target, until LOG
# shows one more "board changed". A busy machine can answer the selection
# after the second click, so the pair is tried again with longer waits.
click_move() {
    local log=$1 window=$2 turned=$3 before pause
    before=$(count "$log" "^board changed")
    for pause in 0.5 1.5 3; do
        click_square "$window" "$4" "$5" "$turned"
        sleep "$pause"
        click_square "$window" "$6" "$7" "$turned"
        wait_for '[ "$(count "$log" "^board changed")" -gt "$before" ]' 50 && return 0
    done
    return 1
}
