#!/bin/sh
# The strip the package build uses (CMAKE_STRIP): as Debian's dh_strip does, it also removes
# the compilers' version notes, which nothing at run time reads.
exec strip --remove-section=.comment --remove-section=.note "$@"
