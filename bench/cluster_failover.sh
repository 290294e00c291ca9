#!/usr/bin/env bash
# Fail-over under load: a private Redis, three chess-server nodes and HAProxy
# (config/haproxy-cluster.cfg) on this machine, then bench/server_load
# through the balancer with every move checked, killing (SIGKILL) the node
# that holds the games partway through. HAProxy sends each address to one
# node (balance source), and all players here come from 127.0.0.1: they all
# play on one node, and all their games must go on elsewhere.
#   bench/cluster_failover.sh [GAMES (3000)] [SECONDS (40)] [KILL_AT (15)] [MOVES_PER_S (600)]
# Prints server_load's figures; the last line has the fail-over's. Each
# process's files are in a scratch folder, removed at the end (KEEP=1 keeps it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
games=${1:-3000} seconds=${2:-40} kill_at=${3:-15} rate=${4:-600}
dir=$(mktemp -d /tmp/chess-failover.XXXXXX)
pids=()

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    [ "${KEEP:-0}" = 1 ] && echo "files in $dir" || rm -rf "$dir"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

wait_port() {
    for _ in $(seq 200); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
        sleep 0.05
    done
    echo "nothing listens on port $1: see $dir" >&2
    exit 1
}

redis_port=$(free_port)
redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no --dir "$dir" \
    --logfile "$dir/redis.log" &
pids+=($!)
wait_port "$redis_port"

node_ports=() node_pids=()
for i in 1 2 3; do
    port=$(free_port)
    "$build/run/chess-server" --port "$port" --max-connections $((2 * games + 200)) \
        --cluster "redis://127.0.0.1:$redis_port" --node "node$i" >"$dir/node$i.log" 2>&1 &
    pids+=($!)
    node_pids+=($!)
    node_ports+=("$port")
    wait_port "$port"
done

front=$(free_port)
CHESS_FRONT_ADDRESS=127.0.0.1:$front CHESS_NODE1=127.0.0.1:${node_ports[0]} \
    CHESS_NODE2=127.0.0.1:${node_ports[1]} CHESS_NODE3=127.0.0.1:${node_ports[2]} \
    haproxy -db -f "$top/config/haproxy-cluster.cfg" >"$dir/haproxy.log" 2>&1 &
pids+=($!)
wait_port "$front"

echo "load: $(uptime)"
"$build/bench/server_load" --games "$games" --rate "$rate" --seconds "$seconds" --port "$front" \
    --pid "${node_pids[0]}" --kill-at "$kill_at" --nodes "$(IFS=,; echo "${node_pids[*]}")"
for i in 1 2 3; do
    echo "node$i: $(grep -c 'taken over from node' "$dir/node$i.log" || true) games taken over"
done
