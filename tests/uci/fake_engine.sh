#!/bin/sh
# A tiny UCI engine for the driver's tests. Its one argument picks how it
# misbehaves:
#   good       answers e2e4 (or e7e5 for black), with info lines before
#   promote    answers a7a8q
#   illegal    answers e2e5
#   silent     never says uciok
#   crash      ends when asked for a move
#   slowready  waits a second before readyok
#   noisy      writes long info lines and an unknown line before its move
#   waits      thinks until told to stop, then answers e2e4
#   standardonly  offers no UCI_Variant (an engine of standard chess alone)
mode=${1:-good}
while IFS= read -r line; do
    case "$line" in
    uci)
        echo "id name Fake Engine 1.0"
        echo "id author the tests"
        [ "$mode" = standardonly ] || echo "option name UCI_Variant type combo default chess var chess var classic"
        echo "option name Skill Level type spin default 20 min 0 max 20"
        [ "$mode" = silent ] || echo "uciok" ;;
    isready)
        [ "$mode" = slowready ] && sleep 1
        echo "readyok" ;;
    position*)
        position=$line ;;
    stop)
        [ "$mode" = waits ] && echo "bestmove e2e4" ;;
    go*)
        case "$mode" in
        waits) ;;
        crash) exit 3 ;;
        promote) echo "bestmove a7a8q" ;;
        illegal) echo "bestmove e2e5" ;;
        noisy)
            echo "info string $(printf '%0500d' 0)"
            echo "info depth 1 score cp 20 pv e2e4"
            echo "bestmovex e2e3"
            echo "bestmove e2e4 ponder e7e5" ;;
        *)
            echo "info depth 1 score cp 20 pv e2e4"
            case "$position" in
            *moves*) echo "bestmove e7e5" ;;
            *) echo "bestmove e2e4" ;;
            esac ;;
        esac ;;
    quit) exit 0 ;;
    esac
done
