#!/usr/bin/env bash
# with-postgres.sh WORKDIR COMMAND [ARG...]
# Runs COMMAND with a throw-away PostgreSQL server: a cluster in WORKDIR/pg (made afresh, owned
# by the postgres user, since the server refuses to run as root), listening on a free port of
# 127.0.0.1 and on a socket in the same folder. COMMAND finds the server in KV_POOL_TEST_PG (an
# ODBC connection string for Debian's PostgreSQL driver). The server is stopped when COMMAND
# ends, fails or is interrupted; the exit status is COMMAND's.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 WORKDIR COMMAND [ARG...]" >&2
  exit 2
fi
work=$(realpath -m "$1")
shift

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "with-postgres.sh: no PostgreSQL server (Debian package postgresql)" >&2
  exit 1
fi
as_postgres=()
if [ "$(id -u)" -eq 0 ]; then
  as_postgres=(runuser -u postgres --)
fi

data=$work/pg/data
sockets=$work/pg/run
rm -rf "$work/pg"
mkdir -p "$data" "$sockets"
if [ "$(id -u)" -eq 0 ]; then
  chown -R postgres:postgres "$work/pg"
fi

# A port of 127.0.0.1 nobody listens on now.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
}

stop() {
  "${as_postgres[@]}" "$bin/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1 || true
}
trap stop EXIT INT TERM

"${as_postgres[@]}" "$bin/initdb" -D "$data" -U postgres --auth=trust -E UTF8 >"$work/pg/initdb.log" 2>&1 ||
  { cat "$work/pg/initdb.log" >&2; exit 1; }
# Another program may take the port between the probe and the start: then another one.
started=
for attempt in 1 2 3 4 5; do
  port=$(free_port)
  if "${as_postgres[@]}" "$bin/pg_ctl" -D "$data" -l "$work/pg/server.log" -w -o \
    "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$sockets -c fsync=off" \
    start >/dev/null; then
    started=1
    break
  fi
done
if [ -z "$started" ]; then
  cat "$work/pg/server.log" >&2
  exit 1
fi

export KV_POOL_TEST_PG="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=postgres;Uid=postgres;"
status=0
"$@" || status=$?
exit "$status"
