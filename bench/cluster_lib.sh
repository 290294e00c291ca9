# Shared by the cluster benchmarks: a private Redis and chess-server nodes on
# free ports of this machine, their files in a scratch folder that goes at the
# end (KEEP=1 keeps it), every process stopped when the script ends.
# Source it after setting `build`; it sets `dir` and fills `pids`.
dir=$(mktemp -d /tmp/chess-cluster.XXXXXX)
pids=()

stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
}

cleanup() {
    stop_all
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

# start_redis: sets redis_port.
start_redis() {
    redis_port=$(free_port)
    redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no --dir "$dir" \
        --logfile "$dir/redis.log" &
    pids+=($!)
    wait_port "$redis_port"
}

# start_nodes COUNT MAX_CONNECTIONS [EXTRA OPTIONS]: nodes node1.. on one
# Redis; sets node_ports and node_pids.
start_nodes() {
    local count=$1 max=$2 i port
    shift 2
    node_ports=() node_pids=()
    for i in $(seq "$count"); do
        port=$(free_port)
        "$build/run/chess-server" --port "$port" --max-connections "$max" \
            --cluster "redis://127.0.0.1:$redis_port" --node "node$i" "$@" >"$dir/node$i.log" 2>&1 &
        pids+=($!)
        node_pids+=($!)
        node_ports+=("$port")
        wait_port "$port"
    done
}

joined() { local IFS=,; echo "$*"; }
