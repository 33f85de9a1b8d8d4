#!/usr/bin/env bash
# Removes the two system accounts that running the tests or benchmarks as root creates, with
# their crontabs and home folders:
#   ferrywick-test   the session user of the tests' sshd (home /var/tmp/ferrywick-test)
#   ferrywick-bench  runs the program under measurement (home /var/tmp/ferrywick-bench)
# An account that is not there is skipped; one that still runs processes is left alone. The
# next test or benchmark run as root creates them again.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "remove-test-accounts.sh: only root can remove system accounts." >&2
  exit 1
fi

status=0
for account in ferrywick-test ferrywick-bench; do
  if ! entry="$(getent passwd "$account")"; then
    echo "$account: not present"
    continue
  fi
  if find /proc -mindepth 1 -maxdepth 1 -name '[0-9]*' -user "$account" 2>/dev/null | grep -q .; then
    echo "$account: still runs processes (is a test or benchmark running?); left alone." >&2
    status=1
    continue
  fi
  home="$(cut -d: -f6 <<<"$entry")"
  if command -v crontab >/dev/null; then
    crontab -r -u "$account" 2>/dev/null || true
  fi
  userdel "$account"
  # Only the folder the tests made for the account; a home set up elsewhere is not ours to delete.
  if [ "$home" = "/var/tmp/$account" ]; then
    rm -rf --one-file-system -- "$home"
  elif [ -e "$home" ]; then
    echo "$account: its home $home was not made by the tests; left in place."
  fi
  echo "$account: removed"
done
exit "$status"
