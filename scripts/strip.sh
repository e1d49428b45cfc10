#!/usr/bin/env sh
# The package's strip, as Debian strips: also without the compilers'
# version notes (.comment), which nothing reads at run time.
exec strip --remove-section=.comment "$@"
