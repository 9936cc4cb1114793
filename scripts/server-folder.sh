# What the throwaway servers of the tests share (sourced by pg-server.sh and mariadb-server.sh,
# which set `service_user` and `marker` first and define `stop DIR`).

# Runs a command as the user that owns the server: root runs the servers as an unprivileged user.
as_owner() {
    if ((EUID == 0)); then
        runuser -u "$service_user" -- "$@"
    else
        "$@"
    fi
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Makes the server's folder under /tmp with the name prefix $1 and sets `dir` to it; from here
# on a failed start stops what it started and removes the folder.
make_server_folder() {
    if ((EUID == 0)) && ! id -u "$service_user" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$service_user"
    fi
    dir=$(mktemp -d "/tmp/$1-XXXXXX")
    touch "$dir/$marker"
    failed_start_dir=$dir
    trap 'stop "$failed_start_dir" >/dev/null 2>&1 || true' EXIT
    if ((EUID == 0)); then chown -R "$service_user:" "$dir"; fi
}
