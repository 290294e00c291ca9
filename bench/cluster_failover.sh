#!/usr/bin/env bash
# Fail-over under load: a private Redis, three chess-server nodes and HAProxy
# (config/haproxy-cluster.cfg) on this machine, then bench/server_load
# through the balancer with every move checked, killing (SIGKILL) the node
# that holds the most games partway through; its players come back through
# the balancer and their games must go on elsewhere.
#   bench/cluster_failover.sh [GAMES (3000)] [SECONDS (40)] [KILL_AT (15)] [MOVES_PER_S (600)]
# Prints server_load's figures; the last line has the fail-over's. Each
# process's files are in a scratch folder, removed at the end (KEEP=1 keeps it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
games=${1:-3000} seconds=${2:-40} kill_at=${3:-15} rate=${4:-600}
. "$top/bench/cluster_lib.sh"

start_redis
start_nodes 3 $((2 * games + 200))

front=$(free_port)
CHESS_FRONT_ADDRESS=127.0.0.1:$front CHESS_NODE1=127.0.0.1:${node_ports[0]} \
    CHESS_NODE2=127.0.0.1:${node_ports[1]} CHESS_NODE3=127.0.0.1:${node_ports[2]} \
    haproxy -db -f "$top/config/haproxy-cluster.cfg" >"$dir/haproxy.log" 2>&1 &
pids+=($!)
wait_port "$front"

echo "load: $(uptime)"
"$build/bench/server_load" --games "$games" --rate "$rate" --seconds "$seconds" --port "$front" \
    --pid "${node_pids[0]}" --kill-at "$kill_at" --nodes "$(joined "${node_pids[@]}")"
for i in 1 2 3; do
    echo "node$i: $(grep -c 'taken over from node' "$dir/node$i.log" || true) games taken over"
done
