#!/usr/bin/env bash
# Runs a test program under strace and fails when it sends to, or connects
# with, any address outside 127.0.0.0/8 (or ::1), for example a discovery
# broadcast. It also fails when the program sent nothing at all over IP, so
# that a check that saw no traffic cannot pass by accident.
#
# usage: check_loopback_only.sh PROGRAM [ARGUMENTS...]
set -u
if ! command -v strace > /dev/null; then
  echo "strace is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
strace -f -qq -e trace=connect,sendto,sendmsg,sendmmsg -o "$log" "$@"
status=$?
if [ $status -ne 0 ]; then
  echo "the program failed with $status"
  exit $status
fi
addresses=$(grep -oE 'inet_addr\("[0-9.]+"\)|inet_pton\(AF_INET6, *"[^"]*"' "$log" | sed -E 's/.*"([^"]*)".*/\1/')
outside=$(printf '%s\n' "$addresses" | grep -vE '^(127\.[0-9.]+|::1|)$' | sort | uniq -c)
inside=$(printf '%s\n' "$addresses" | grep -cE '^127\.')
if [ -n "$outside" ]; then
  echo "traffic outside the loopback range:"
  echo "$outside"
  grep -E 'inet_addr|inet_pton' "$log" | grep -vE 'inet_addr\("127\.|"::1"' | head -20
  exit 1
fi
if [ "$inside" -eq 0 ]; then
  echo "no IP traffic seen at all: the check would prove nothing"
  exit 1
fi
echo "loopback only: $inside sends or connects, all to 127.0.0.0/8"
