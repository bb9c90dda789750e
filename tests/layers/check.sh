#!/bin/sh
# The layers of the source, checked on every #include: a lower layer never
# includes a higher one, and logic never includes a screen.
#
#   platform  <  crypto  <  shell  <  register, booklet, cardsafe, tools  <  app
#
# Each subsystem keeps its widget-free code in logic/ (the vantrel_logic
# library) and its screens in gui/ (vantrel_gui); app/ makes and connects
# the screens. The four feature subsystems do not include one another.
set -eu
cd "$(dirname "$0")/../../src"
grep -rHo '^#include "[^"]*"' platform crypto shell register booklet cardsafe tools app \
    --include='*.cpp' --include='*.h' | sort | awk -F: '
function rank(layer) {
    if (layer == "platform") return 0
    if (layer == "crypto") return 1
    if (layer == "shell") return 2
    if (layer ~ /^(register|booklet|cardsafe|tools)$/) return 3
    if (layer == "app") return 4
    return 9
}
{
    file = $1
    included = $2
    sub(/^#include "/, "", included)
    sub(/"$/, "", included)
    split(file, from, "/")
    split(included, to, "/")
    if (rank(to[1]) > rank(from[1])) {
        print file ": includes " included ", a higher layer"; bad = 1
    } else if (rank(to[1]) == 3 && rank(from[1]) == 3 && to[1] != from[1]) {
        print file ": includes " included ", another feature"; bad = 1
    } else if (from[2] == "logic" && to[2] == "gui") {
        print file ": logic includes " included ", a screen"; bad = 1
    }
}
END {
    if (bad) exit 1
    print "every include runs downwards"
}'
