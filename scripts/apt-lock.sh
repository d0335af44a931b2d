# Sourced by scripts/web.sh: apt-get that waits, a bounded time, for another package install
# (an update, another build) to let go of the package lock, instead of failing at once, and
# says so once. LOCK_WAIT sets the bound in seconds (default 600); APT_LOCK_FILES the locks.
LOCK_WAIT=${LOCK_WAIT:-600}
APT_LOCK_FILES=${APT_LOCK_FILES:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock}

# True while some process holds one of the lock files open (fuser comes with psmisc; without it
# apt-get's own lock timeout below still waits).
apt_locked() {
    command -v fuser >/dev/null || return 1
    # shellcheck disable=SC2086
    ${SUDO:-} fuser $APT_LOCK_FILES >/dev/null 2>&1
}

apt_wait() {
    local waited=0
    while apt_locked; do
        [ "$waited" = 0 ] &&
            echo "[web] another package install holds the package lock; waiting for it (at most ${LOCK_WAIT} s)" >&2
        if [ "$waited" -ge "$LOCK_WAIT" ]; then
            echo "[web] the package lock was still held after ${LOCK_WAIT} s; run scripts/web.sh again once it is free" >&2
            return 1
        fi
        sleep 5
        waited=$((waited + 5))
    done
}

apt_get() {
    apt_wait || exit 1
    ${SUDO:-} apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT" "$@"
}
