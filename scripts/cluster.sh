#!/usr/bin/env bash
# A try-out cluster on this machine: Redis, PostgreSQL, three chess-server
# nodes sharing the PostgreSQL archive, and HAProxy in front of them.
#   scripts/cluster.sh start | stop | status
# See --help, and docs/scaling.md for the design.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

dir=${CLUSTER_DIR:-$top/build/cluster-run}
server=${CHESS_SERVER:-$top/build/run/chess-server}
front_port=${CLUSTER_PORT:-6666}
redis_port=${CLUSTER_REDIS_PORT:-6390}
pg_port=${CLUSTER_PG_PORT:-5440}
node_ports=(${CLUSTER_NODE_PORTS:-6701 6702 6703})
wait_seconds=20

usage() {
    cat <<EOF
usage: scripts/cluster.sh start|stop|status

Starts on this machine, each with its files in $dir:
  Redis       127.0.0.1:$redis_port (no persistence)
  PostgreSQL  127.0.0.1:$pg_port, a private data folder (run as the postgres
              user when started as root), database "postgres", user "chess"
  3 nodes     chess-server on ports ${node_ports[*]}, every finished game in
              the PostgreSQL archive (--db postgresql://chess@127.0.0.1:$pg_port/postgres),
              each a node of the cluster in Redis (--cluster, --node nodeN)
  HAProxy     the players' address, 127.0.0.1:$front_port (TCP, each connection to
              the node with the fewest, health checks every second), in front
              of the nodes (config/haproxy-cluster.cfg)

Play through it: ./play.sh connect 127.0.0.1 $front_port (two windows).

The nodes play as one server: a player is paired with one waiting on any
node, the node that pairs referees the game and the other relays its
player's frames through Redis; spectators, the list of games and resumes
reach every node's games (docs/scaling.md). Every move is in Redis before
it is announced, so a node that dies loses no game: its players' clients
reconnect through HAProxy, a live node takes the game over from Redis and
they play on (try it: kill -9 the node in node1.pid, or node2/node3,
whichever holds the game).

Environment: CLUSTER_DIR, CLUSTER_PORT, CLUSTER_REDIS_PORT, CLUSTER_PG_PORT,
CLUSTER_NODE_PORTS ("6701 6702 6703"), CHESS_SERVER (the chess-server binary).
EOF
}

# The highest installed PostgreSQL's server programs (Debian keeps them out of PATH).
pg_bin() {
    local found
    found=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
    echo "${found:-$(dirname "$(command -v initdb)")}"
}

# PostgreSQL refuses root: then it runs as the postgres system user.
as_pg() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# Waits until something accepts connections on 127.0.0.1:PORT.
wait_port() {
    local port=$1 what=$2
    for _ in $(seq $((wait_seconds * 10))); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "$what did not start on port $port: see $dir" >&2
    return 1
}

running() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

start() {
    [ -x "$server" ] || { echo "no $server: build chess-server first (scripts/build.sh)" >&2; exit 1; }
    mkdir -p "$dir"
    chmod 755 "$dir"

    if ! running "$dir/redis.pid"; then
        redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no --dir "$dir" \
            --daemonize yes --pidfile "$dir/redis.pid" --logfile "$dir/redis.log"
        wait_port "$redis_port" Redis
    fi
    echo "redis:      redis://127.0.0.1:$redis_port"

    local pg=$dir/postgres bin
    bin=$(pg_bin)
    if [ ! -f "$pg/data/PG_VERSION" ]; then
        mkdir -p "$pg"
        [ "$(id -u)" -eq 0 ] && chown postgres: "$pg"
        as_pg "$bin/initdb" -D "$pg/data" -U chess -A trust -E UTF8 --locale=C >"$dir/initdb.log"
    fi
    if ! as_pg "$bin/pg_ctl" -D "$pg/data" status >/dev/null 2>&1; then
        as_pg "$bin/pg_ctl" -D "$pg/data" -l "$pg/postgres.log" -w -t "$wait_seconds" \
            -o "-k $pg -p $pg_port -c listen_addresses=127.0.0.1" start >/dev/null
    fi
    local db=postgresql://chess@127.0.0.1:$pg_port/postgres
    echo "postgresql: $db"

    local i=0 port
    for port in "${node_ports[@]}"; do
        i=$((i + 1))
        if ! running "$dir/node$i.pid"; then
            (cd "$dir" && exec "$server" --port "$port" --db "$db" --spool "$dir/node$i.spool" \
                --cluster "redis://127.0.0.1:$redis_port" --node "node$i" \
                >>"$dir/node$i.log" 2>&1) &
            echo $! >"$dir/node$i.pid"
        fi
        wait_port "$port" "node$i"
        echo "node$i:      127.0.0.1:$port (log $dir/node$i.log)"
    done

    if ! running "$dir/haproxy.pid"; then
        CHESS_FRONT_ADDRESS=127.0.0.1:$front_port CHESS_NODE1=127.0.0.1:${node_ports[0]} \
            CHESS_NODE2=127.0.0.1:${node_ports[1]} CHESS_NODE3=127.0.0.1:${node_ports[2]} \
            haproxy -D -p "$dir/haproxy.pid" -f "$top/config/haproxy-cluster.cfg" >"$dir/haproxy.log" 2>&1
        wait_port "$front_port" HAProxy
    fi
    echo "players:    127.0.0.1:$front_port (HAProxy)"
}

stop_pid() {
    local file=$1 name=$2
    if running "$file"; then
        local pid
        pid=$(cat "$file")
        kill "$pid"
        for _ in $(seq $((wait_seconds * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
        echo "stopped $name"
    fi
    rm -f "$file"
}

stop() {
    [ -d "$dir" ] || return 0
    stop_pid "$dir/haproxy.pid" HAProxy
    # SIGTERM: each node tells its players and records its unfinished games.
    for i in 1 2 3; do stop_pid "$dir/node$i.pid" "node$i"; done
    local pg=$dir/postgres
    if [ -f "$pg/data/PG_VERSION" ] && as_pg "$(pg_bin)/pg_ctl" -D "$pg/data" status >/dev/null 2>&1; then
        as_pg "$(pg_bin)/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null
        echo "stopped PostgreSQL"
    fi
    stop_pid "$dir/redis.pid" Redis
}

status() {
    local f
    for f in redis haproxy node1 node2 node3; do
        if running "$dir/$f.pid"; then echo "$f: running"; else echo "$f: stopped"; fi
    done
    if [ -f "$dir/postgres/data/PG_VERSION" ] && as_pg "$(pg_bin)/pg_ctl" -D "$dir/postgres/data" status >/dev/null 2>&1; then
        echo "postgresql: running"
    else
        echo "postgresql: stopped"
    fi
}

case "${1:-}" in
    start) start ;;
    stop) stop ;;
    status) status ;;
    -h | --help | help) usage ;;
    *) usage >&2; exit 2 ;;
esac
