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

# A port nobody listens on now; a race with another program taking it makes pg_ctl fail.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

stop() {
  "${as_postgres[@]}" "$bin/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1 || true
}
trap stop EXIT INT TERM

"${as_postgres[@]}" "$bin/initdb" -D "$data" -U postgres --auth=trust -E UTF8 >"$work/pg/initdb.log" 2>&1 ||
  { cat "$work/pg/initdb.log" >&2; exit 1; }
"${as_postgres[@]}" "$bin/pg_ctl" -D "$data" -l "$work/pg/server.log" -w \
  -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$sockets -c fsync=off -c max_connections=100" \
  start >/dev/null ||
  { cat "$work/pg/server.log" >&2; exit 1; }

export KV_POOL_TEST_PG="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=postgres;Uid=postgres;"
status=0
"$@" || status=$?
exit "$status"
