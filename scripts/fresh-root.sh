# Sourced by the fresh-machine checks (fresh-debian.sh, fresh-windows.sh):
# brand-new roots unpacked from a base tarball, the mounts a machine has in
# them, and their safe removal. Uses the caller's `repo` and `commit`; the
# root in use is `root`; every mount is kept in `mounts`, in the order
# mounted, to be unmounted in reverse.
me=$(basename "$0" .sh)
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
mounts=()

bind() {
  mount "$@"
  mounts+=("${!#}")
}

# Lists what is mounted at or under a folder; fails when findmnt does, so
# that a caller can take a failure for "something is mounted".
mounted_under() {
  local targets
  targets="$(findmnt -rn -o TARGET)" || return 1
  awk -v root="$1" '$0 == root || index($0, root "/") == 1' <<<"$targets"
}

# Whether a folder may be deleted: nothing mounted under it, and findmnt said so.
nothing_mounted_under() {
  local mounted
  mounted="$(mounted_under "$1")" && [ -z "$mounted" ]
}

# Ends what still runs inside a root (a program the timeout left, an agent of apt).
kill_inside() {
  local root="$1" link pid
  for link in /proc/[0-9]*/root; do
    pid="${link#/proc/}"
    pid="${pid%/root}"
    if [ "$(readlink "$link" 2>/dev/null)" = "$root" ]; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
}

# machine_root ROOT ARCHIVES: mounts what a machine has in the unpacked ROOT,
# with apt's downloaded packages kept in ARCHIVES, and clones the commit to
# /root/array-save-load.
machine_root() {
  local root="$1" archives="$2"
  bind -t proc proc "$root/proc"
  bind --rbind /sys "$root/sys"
  mount --make-rslave "$root/sys"
  bind --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  bind -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  bind --bind "$archives" "$root/var/cache/apt/archives"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  git clone -q --no-local "$repo" "$root/root/array-save-load"
  git -C "$root/root/array-save-load" checkout -q --detach "$commit"
}

# in_root SCRIPT: runs bash SCRIPT in $root as root with a clean environment.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH="$path" LANG=C.UTF-8 CI=true \
    bash -euo pipefail -c "cd /root/array-save-load; $1" </dev/null
}

# drop_root ROOT: ends what runs inside it, unmounts what is mounted in it and
# deletes it. Deleting a root with /dev still bound in it deletes the host's
# devices: it is removed only when nothing at all is mounted under it.
drop_root() {
  local root="$1" i kept=()
  [ -d "$root" ] || return 0
  kill_inside "$root"
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    case "${mounts[i]}" in
      "$root"/*) umount -R "${mounts[i]}" || echo "$me: cannot unmount ${mounts[i]}" >&2 ;;
    esac
  done
  for i in "${mounts[@]}"; do
    case "$i" in "$root"/*) ;; *) kept+=("$i") ;; esac
  done
  mounts=("${kept[@]}")
  if nothing_mounted_under "$root"; then
    rm -rf --one-file-system "$root"
  else
    echo "$me: still mounted under $root (or findmnt failed), left in place:" >&2
    mounted_under "$root" >&2 || true
    return 1
  fi
}
