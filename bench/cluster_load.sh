#!/usr/bin/env bash
# What the cluster costs a move, from one command: the same load three times
# in a row on fresh processes of this machine, with bench/server_load checking
# every move:
#   1. one chess-server without --cluster;
#   2. one node with --cluster on a private Redis (each move stored, none relayed);
#   3. NODES nodes on a private Redis, the players taking the nodes in turn,
#      so that nearly every game is played across two nodes (relayed).
#   bench/cluster_load.sh [GAMES (1000)] [MOVES_PER_S (525)] [SECONDS (20)] [NODES (3)]
# Each run prints server_load's figures: moves/s, the round trip's median,
# p99 and max, and the CPU per move of all the servers added up (Redis not
# counted). Files in a scratch folder, removed at the end (KEEP=1 keeps it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
games=${1:-1000} rate=${2:-525} seconds=${3:-20} nodes=${4:-3}
. "$top/bench/cluster_lib.sh"
max=$((2 * games + 200))
load() { "$build/bench/server_load" --games "$games" --rate "$rate" --seconds "$seconds" --drop-share 0 "$@"; }

echo "== one server, no --cluster (load: $(uptime | sed 's/.*load average: //'))"
port=$(free_port)
"$build/run/chess-server" --port "$port" --max-connections "$max" >"$dir/single.log" 2>&1 &
pids+=($!)
wait_port "$port"
load --port "$port" --pid "${pids[-1]}"
stop_all

echo "== one node with --cluster (load: $(uptime | sed 's/.*load average: //'))"
start_redis
start_nodes 1 "$max"
load --port "${node_ports[0]}" --pid "${node_pids[0]}"
stop_all

echo "== $nodes nodes, games across nodes (load: $(uptime | sed 's/.*load average: //'))"
start_redis
start_nodes "$nodes" "$max"
load --port "$(joined "${node_ports[@]}")" --pid "$(joined "${node_pids[@]}")"
